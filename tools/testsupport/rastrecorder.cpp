// The recording rasteriser's entries.
#include "rastrecorder.h"

#include <charconv>
#include <cstring>

namespace testsupport {
namespace {

// The recorder that the entries write to. They are plain functions without an object, so they
// reach it through this pointer, and they log nothing while it is null.
RastRecorder *active = nullptr;

std::string text(uint32_t v) { return std::to_string(v); }
std::string text(int32_t v) { return std::to_string(v); }
std::string text(int16_t v) { return std::to_string(v); }
// to_string takes the value as an int, so an alpha of 65 is logged as "65" and not as the letter
// A.
std::string text(uint8_t v) { return std::to_string(v); }

std::string text(float v) {
    char buffer[32];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // float, so 0.5 gives "0.5" and 1.0 gives "1". The result has no terminating zero, hence the
    // end pointer.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return std::string(buffer, end);
}

// The data pointer is left out, since an address would differ from run to run and spoil
// comparisons of the text.
std::string text(const RastTexInfo *info) {
    if (!info)
        return "{}";
    return "{" + text(info->smallLod) + "," + text(info->largeLod) + "," + text(info->aspectRatio) + "," +
           text(info->format) + "}";
}

// Builds the text by picking a text() overload for each argument. Those overloads must stand above
// this template: for plain number types, a later one would not be found. An entry without
// arguments is logged as its bare name, such as "Init" without parentheses.
template <class... Args>
void record(const char *name, Args... args) {
    std::string s = name;
    if constexpr (sizeof...(Args) > 0) {
        s += "(";
        bool first = true;
        ((s += (first ? "" : ","), s += text(args), first = false), ...);
        s += ")";
    }
    if (active)
        active->calls.push_back({s, {}, {}, nullptr});
}

// Draws carry their vertices beside the text, not in it, so the text is just the name. isDraw()
// and triangles() depend on that.
void recordDraw(const char *name, std::vector<RastVertex> vertices) {
    if (active)
        active->calls.push_back({name, std::move(vertices), {}, nullptr});
}

int32_t winOpen(SDL_Window *, int32_t resolution, int32_t refresh, int32_t colourFormat, int32_t origin,
                int32_t colourBuffers, int32_t auxBuffers) {
    record("WinOpen", resolution, refresh, colourFormat, origin, colourBuffers, auxBuffers);
    return active ? active->winOpenResult : 0;
}
void winClose() { record("WinClose"); }
void init() { record("Init"); }
void shutdown() { record("Shutdown"); }
int32_t queryHardware(void *r) {
    record("QueryHardware");
    // Only the first four bytes of the caller's record are written, and only when a test has set
    // boardCount. The rest stays as the caller left it.
    if (active && active->boardCount)
        std::memcpy(r, &*active->boardCount, sizeof(int32_t));
    return active ? active->queryHardwareResult : 0;
}
void selectBoard(int32_t board) { record("SelectBoard", board); }
void renderBuffer(int32_t buffer) { record("RenderBuffer", buffer); }
void idle() { record("Idle"); }
int32_t bufferNumPending() {
    record("BufferNumPending");
    // Nothing is ever pending, so a caller waiting for this count to reach zero goes on at once.
    return 0;
}
uint32_t status() {
    record("Status");
    return 0x0FFFF03F;
}
void clipWindow(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
    record("ClipWindow", minX, minY, maxX, maxY);
}
void bufferClear(uint32_t colour, uint8_t alpha, uint16_t depth) {
    record("BufferClear", colour, alpha, static_cast<int32_t>(depth));
}
void bufferSwap(int32_t interval) { record("BufferSwap", interval); }
void drawTriangle(const RastVertex *a, const RastVertex *b, const RastVertex *c) {
    recordDraw("DrawTriangle", {*a, *b, *c});
}
void drawLine(const RastVertex *a, const RastVertex *b) { recordDraw("DrawLine", {*a, *b}); }
void alphaBlendFunction(int32_t rs, int32_t rd, int32_t as, int32_t ad) {
    record("AlphaBlendFunction", rs, rd, as, ad);
}
void colorCombine(int32_t f, int32_t fa, int32_t l, int32_t o, int32_t i) { record("ColorCombine", f, fa, l, o, i); }
void alphaCombine(int32_t f, int32_t fa, int32_t l, int32_t o, int32_t i) { record("AlphaCombine", f, fa, l, o, i); }
void alphaTestFunction(int32_t compare) { record("AlphaTestFunction", compare); }
void alphaTestReference(uint8_t value) { record("AlphaTestReference", value); }
void chromakeyMode(int32_t mode) { record("ChromakeyMode", mode); }
void chromakeyValue(uint32_t colour) { record("ChromakeyValue", colour); }
void cullMode(int32_t mode) { record("CullMode", mode); }
void ditherMode(int32_t mode) { record("DitherMode", mode); }
void depthBiasLevel(int16_t level) { record("DepthBiasLevel", level); }
void depthBufferFunction(int32_t compare) { record("DepthBufferFunction", compare); }
void depthBufferMode(int32_t mode) { record("DepthBufferMode", mode); }
void depthMask(int32_t enable) { record("DepthMask", enable); }
void fogColor(uint32_t colour) { record("FogColor", colour); }
void fogMode(int32_t mode) { record("FogMode", mode); }
// The text holds no argument. The table is kept as an address only, so a test may read through it
// just as long as the caller's table exists.
void fogTable(const RastFogTable table) {
    record("FogTable");
    if (active)
        active->calls.back().table = table;
}
void fogGenerateExp(RastFogTable table, float density) {
    record("FogGenerateExp", density);
    // The real calculation still runs, so the caller gets a filled table to hand to fogTable. Only
    // the density is logged.
    rastFogGenerateExp(table, density);
}
void gamma(float value) { record("Gamma", value); }
int32_t lfbLock(int32_t type, int32_t buffer, int32_t writeMode, int32_t origin, int32_t pipeline, RastLfbInfo *info) {
    // Logged before the checks, so a refused lock shows up in the log too.
    record("LfbLock", type, buffer, writeMode, origin, pipeline);
    if (!active || active->lfbLockFails || !info)
        return 0;
    // Each lock starts from an all-zero picture and drops what an earlier lock left there. The
    // pointer handed out leads into the recorder's own vector, so it must not be used after the
    // recorder is gone.
    active->lfbPixels.assign(size_t(kRastLfbWidth) * kRastLfbHeight, 0);
    info->pointer = active->lfbPixels.data();
    // The stride is in bytes and a pixel takes two: 640 pixels make 1280.
    info->strideInBytes = kRastLfbWidth * 2;
    return 1;
}
// Leaves lfbPixels alone, so a test can look at what was written after the unlock.
int32_t lfbUnlock(int32_t type, int32_t buffer) {
    record("LfbUnlock", type, buffer);
    return 1;
}
void texDownload(int32_t unit, uint32_t address, uint32_t evenOdd, const RastTexInfo *info) {
    record("TexDownload", unit, address, evenOdd, info);
    if (active && info && info->data) {
        // RastTexInfo carries no byte count, so the size is worked out from its level range,
        // aspect ratio and format. The data must hold at least that many bytes.
        const uint32_t size = rastTexMemRequired(info->smallLod, info->largeLod, info->aspectRatio, info->format);
        const auto *bytes = static_cast<const uint8_t *>(info->data);
        // back() is the call that record() has just added, so nothing may be logged in between.
        // Copying the texels lets the caller reuse its buffer. Without data the copy stays empty.
        active->calls.back().texels.assign(bytes, bytes + size);
    }
}
void texDownloadTable(int32_t unit, int32_t type, const void *data) {
    record("TexDownloadTable", unit, type);
    if (active)
        active->calls.back().table = data;
}
void texSource(int32_t unit, uint32_t address, uint32_t evenOdd, const RastTexInfo *info) {
    record("TexSource", unit, address, evenOdd, info);
}
void texClampMode(int32_t unit, int32_t s, int32_t t) { record("TexClampMode", unit, s, t); }
void texFilterMode(int32_t unit, int32_t mi, int32_t ma) { record("TexFilterMode", unit, mi, ma); }
void texCombine(int32_t unit, int32_t rf, int32_t rfa, int32_t af, int32_t afa, int32_t ri, int32_t ai) {
    record("TexCombine", unit, rf, rfa, af, afa, ri, ai);
}
void texCombineFunction(int32_t unit, int32_t function) { record("TexCombineFunction", unit, function); }
void texMipMapMode(int32_t unit, int32_t mode, int32_t blend) { record("TexMipMapMode", unit, mode, blend); }

// The texture-memory queries answer as the platform does and are not logged.
const RastEntries kRecorder = {
    winOpen,
    winClose,
    init,
    shutdown,
    queryHardware,
    selectBoard,
    renderBuffer,
    idle,
    bufferNumPending,
    status,
    clipWindow,
    bufferClear,
    bufferSwap,
    drawTriangle,
    drawLine,
    alphaBlendFunction,
    colorCombine,
    alphaCombine,
    alphaTestFunction,
    alphaTestReference,
    chromakeyMode,
    chromakeyValue,
    cullMode,
    ditherMode,
    depthBiasLevel,
    depthBufferFunction,
    depthBufferMode,
    depthMask,
    fogColor,
    fogMode,
    fogTable,
    fogGenerateExp,
    gamma,
    lfbLock,
    lfbUnlock,
    rastTexMinAddress,
    rastTexMaxAddress,
    rastTexMemRequired,
    texDownload,
    texDownloadTable,
    texSource,
    texClampMode,
    texFilterMode,
    texCombine,
    texCombineFunction,
    texMipMapMode,
};

bool isDraw(const RastCall &c) { return c.text == "DrawTriangle" || c.text == "DrawLine"; }

}  // namespace

RastRecorder::RastRecorder() : previous_(Platform_gRasteriser) {
    // Set before the table is switched, so an entry reached through the new table finds its
    // recorder.
    active = this;
    // kRecorder is filled by position. Entries with the same signature, such as winClose, init and
    // shutdown, would still compile if swapped, but would then be logged under each other's names.
    Platform_gRasteriser = &kRecorder;
}

RastRecorder::~RastRecorder() {
    // The earlier table goes back in first, then the pointer is cleared, the reverse of the
    // constructor.
    Platform_gRasteriser = previous_;
    active = nullptr;
}

std::vector<std::string> RastRecorder::log() const {
    std::vector<std::string> out;
    for (const RastCall &c : calls)
        out.push_back(c.text);
    return out;
}

std::vector<std::string> RastRecorder::states() const {
    std::vector<std::string> out;
    for (const RastCall &c : calls)
        if (!isDraw(c))
            out.push_back(c.text);
    return out;
}

std::vector<std::vector<RastVertex>> RastRecorder::triangles() const {
    std::vector<std::vector<RastVertex>> out;
    for (const RastCall &c : calls)
        if (c.text == "DrawTriangle")
            out.push_back(c.vertices);
    return out;
}

// Compares the whole text, arguments included: "CullMode(1)" doesn't count "CullMode(0)", and a
// bare "CullMode" finds nothing. Bare names work only for draws and entries logged without
// arguments.
int RastRecorder::count(const std::string &t) const {
    int n = 0;
    for (const RastCall &c : calls)
        n += c.text == t;
    return n;
}

std::vector<std::vector<uint8_t>> RastRecorder::downloads() const {
    std::vector<std::vector<uint8_t>> out;
    // A starts-with test. The opening parenthesis keeps "TexDownloadTable(" out. A download
    // without data still adds an empty element, so positions match the order of the calls.
    for (const RastCall &c : calls)
        if (c.text.rfind("TexDownload(", 0) == 0)
            out.push_back(c.texels);
    return out;
}

// The snap bias is taken off x and y to make the numbers readable, and "+bias" in the text says
// so. Of the texture coordinates only those of unit 0 are shown.
std::string describe(const RastVertex &v) {
    return "{x " + text(v.x - kRastSnapBias) + "+bias, y " + text(v.y - kRastSnapBias) + "+bias, z " + text(v.z) +
           ", rgba " + text(v.r) + " " + text(v.g) + " " + text(v.b) + " " + text(v.a) + ", ooz " + text(v.ooz) +
           ", oow " + text(v.oow) + ", sow " + text(v.tmu[0].sow) + ", tow " + text(v.tmu[0].tow) + "}";
}

}  // namespace testsupport

// Compares bytes, not float values: 0.0 and -0.0 count as different, and a NaN equals one with the
// same bits.
bool operator==(const RastVertex &a, const RastVertex &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// GoogleTest finds this through the vertex's own namespace, so it has to stay outside testsupport.
void PrintTo(const RastVertex &v, std::ostream *os) { *os << testsupport::describe(v); }
