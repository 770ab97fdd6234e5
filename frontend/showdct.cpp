// The movie player: reads a ".dct" file through the CD stream reader, sends
// its sound chunks to the stream player, decodes its pictures and draws them
// on the 3D device in 64 x 64 textures at twice their size, paced by the
// sound clock.
#include "showdct.h"

#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "core/core.h"
#include "dct.h"
#include "display/display.h"
#include "fekeys.h"
#include "fescreen.h"
#include "installtext.h"
#include "showdct_internal.h"

// cleanUp writes both counters, so they describe the last movie that got as far as opening a
// stream; a missing file returns earlier and leaves the old values.
int32_t Showdct_gFramesShown;
int32_t Showdct_gFramesDropped;

namespace {

constexpr int32_t kPrimaryRing = 524288;
constexpr int32_t kSecondaryRing = 262144;
constexpr int32_t kStreamBlock = 8192;
constexpr uint32_t kSoundTag = 0x53430000;  // "SC" in the top half of the big-endian tag
constexpr uint32_t kSoundMask = 0xFFFF0000;
constexpr int32_t kPrimeChunks = 15;
constexpr int32_t kPrimeTimeout = 200;
// This is the picture rate too: dctframeaction compares the number of pictures gone with the
// number of sound blocks played, one picture to a block.
constexpr uint8_t kBlocksPerSecond = 15;
constexpr uint8_t kDefaultVolume = 255;
constexpr int32_t kFramesPerSecond = 15;  // without sound
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
constexpr int32_t kStateTexture = 1;
constexpr int32_t kBackBuffer = 2;

// What a movie holds while it plays; in memory only.
struct Movie {
    CdStream *primary = nullptr;
    CdStream *secondary = nullptr;
    int32_t width = 0, height = 0;
    uint16_t *tokens = nullptr;  // block "SHOWDCT"
    uint32_t *picture = nullptr;  // block "SHOWDCT"
    WIND *surface = nullptr;
    int32_t depth = 16;
    Hw3dTexture *textures[kDctMaxTiles] = {};
    DctTileQuad quads[kDctMaxTiles] = {};
    int32_t tiles = 0;
    // shown counts dropped pictures as well, because it is the position in the movie that is
    // compared with the sound clock; cleanUp subtracts dropped from it.
    int32_t shown = 0, dropped = 0;
    int32_t lastStreamTime = 0;
    uint32_t lastStreamTick = 0;
    CdPacket *held = nullptr;  // the picture chunk taken and not yet shown or dropped
    bool ended = false;  // the file has no further picture
    bool aborted = false;
};

// A rate of zero or less falls back to 128, so the stall limits and the frame deadline worked out
// from it stay above zero.
int32_t tickRate() {
    const int32_t rate = Timer_gRate.load();
    return rate > 0 ? rate : 128;
}

uint32_t now() { return Timer_gTicks.load(); }

// The tag stands at the very start of the packet, so the header offsets used by dctpicturesize
// count from the packet itself.
bool isPicture(const CdPacket *packet) { return std::memcmp(packet, "mTCD", 4) == 0; }

// The next picture chunk of the primary stream, releasing every other
// chunk; null while none is there (and `ended` once the file is over).
CdPacket *nextPicture(Movie &m) {
    while (CdPacket *packet = cdstreamgetpacket(m.primary)) {
        // The end marker is a sentinel and not a chunk, so it has to be tested before the packet
        // is read or released.
        if (packet == CDSTREAM_ENDOFFILE) {
            m.ended = true;
            return nullptr;
        }
        if (isPicture(packet) && packet->size >= kDctHeaderBytes)
            return packet;
        cdstreamrelease(m.primary, packet);
    }
    // No packet may just mean that data is still on its way, so the stream itself is asked whether
    // it is over.
    if (cdstreamendcheck(m.primary, 0))
        m.ended = true;
    return nullptr;
}

// Any key but the arrows stops the movie.
void checkKeys(Movie &m) {
    if (dctkeystopsmovie(Fe_PollKey()))
        m.aborted = true;
}

// Stops at the first failure and frees nothing: what was allocated so far is stored in the Movie,
// where cleanUp finds it.
bool setUp(Movie &m, const CdPacket *first) {
    if (!dctpicturesize(reinterpret_cast<const uint8_t *>(first), first->size, m.width, m.height))
        return false;
    // Two bytes a pixel for both buffers, which gives the token buffer one 16-bit token a pixel:
    // 320 x 240 takes 153600 bytes each.
    const int32_t bytes = 2 * m.width * m.height;
    m.tokens = static_cast<uint16_t *>(allocmem("SHOWDCT", bytes, 0));
    m.picture = static_cast<uint32_t *>(allocmem("SHOWDCT", bytes, 0));
    m.depth = Raster_gScreenDepth == 15 ? 15 : 16;
    m.surface = newwindow(kDctTile, kDctTile, m.depth, 0);
    if (!m.tokens || !m.picture || !m.surface)
        return false;
    std::memset(m.picture, 0, size_t(bytes));
    // This frees every texture, so it must come before the movie allocates its own below.
    hw3dtexfreeall();
    m.tiles = dcttilelayout(m.width, m.height, m.quads);
    // The texture format follows the window's depth because drawPicture hands the window's pixels
    // to the texture without converting them.
    const int32_t format = m.depth == 15 ? kHw3dTexArgb1555 : kHw3dTexRgb565;
    for (int32_t i = 0; i < m.tiles; ++i)
        if (!(m.textures[i] = hw3dtexalloc(kDctTile, kDctTile, format, 0, 0)))
            return false;
    return true;
}

void drawQuad(Hw3dTexture *texture, const DctTileQuad &q) {
    const Hw3dVertex v[4] = {
        {q.x0, q.y0, 1.0f, 1.0f, 255, 255, 255, 255, 0, 0.0f, 0.0f},
        {q.x1, q.y0, 1.0f, 1.0f, 255, 255, 255, 255, 0, q.s1, 0.0f},
        {q.x1, q.y1, 1.0f, 1.0f, 255, 255, 255, 255, 0, q.s1, q.t1},
        {q.x0, q.y1, 1.0f, 1.0f, 255, 255, 255, 255, 0, 0.0f, q.t1},
    };
    static constexpr int32_t kIndices[4] = {0, 1, 2, 3};
    hw3dsetstate(kStateTexture, reinterpret_cast<intptr_t>(texture));
    hw3ddrawquadlist(1, v, kIndices);
}

void drawPicture(Movie &m) {
    // Drawing the tiles selects the movie's own window, so the caller's screen state is kept here
    // and put back before the swap.
    WIND saved[2];
    savescreenstate(saved);
    hw3dsetbuffer(kBackBuffer);
    hw3dclear();
    selectwindow(m.surface);
    // The pixels follow the window's shape header directly; + 1 steps over that one header.
    auto *texels = reinterpret_cast<uint16_t *>(windowshape(m.surface) + 1);
    // Must be the column count dcttilelayout uses, or the tiles' pixels would not match their
    // quads.
    const int32_t columns = (m.width + kDctTile - 1) / kDctTile;
    for (int32_t i = 0; i < m.tiles; ++i) {
        const int32_t row = i / columns, column = i % columns;
        // The picture is shifted so that the tile's corner lands on the window's corner: with 5
        // columns, tile 7 is row 1, column 2 and is drawn at -128, -64.
        dctblit(m.picture, m.width, m.height, -kDctTile * column, -kDctTile * row);
        if (m.depth == 15)  // opaque texels
            for (int32_t t = 0; t < kDctTile * kDctTile; ++t)
                texels[t] |= 0x8000;
        hw3dtexdownload(m.textures[i], texels, nullptr);
        drawQuad(m.textures[i], m.quads[i]);
    }
    restorescreenstate(saved);
    hw3dswap();
}

void showPicture(Movie &m, CdPacket *packet) {
    dctdecodeframe(reinterpret_cast<const uint8_t *>(packet), packet->size, m.width, m.height, m.tokens, m.picture);
    drawPicture(m);
}

// The pictures paced by the sound clock until the sound ends; false when
// the movie has no sound to pace it.
bool playWithSound(Movie &m) {
    // Sound starts when more than two chunks are queued. With fewer, or without a voice, the
    // stream is stopped again and playFixedRate shows the movie instead.
    const int32_t queued = startstream(m.secondary, kPrimeChunks, kPrimeTimeout, 0);
    if (queued < 0)
        return false;
    const int32_t voice = queued > 2 ? startstreamvoice(kBlocksPerSecond, kDefaultVolume) : -1;
    if (voice < 0) {
        stopstream();
        return false;
    }
    const uint32_t stall = uint32_t(2 * tickRate());
    m.lastStreamTick = now();
    // A reference, so a picture still waiting when this loop ends stays in the Movie for
    // playFixedRate to show or cleanUp to release.
    CdPacket *&held = m.held;
    while (!voicedone(voice) && !m.aborted) {
        polltasks(0);
        const int32_t time = streamtime();
        // The stored time only moves forward, and the tick beside it records when it last did; the
        // stall test below relies on that.
        if (time > m.lastStreamTime)
            m.lastStreamTime = time, m.lastStreamTick = now();
        if (!held && !m.ended)
            held = nextPicture(m);
        bool busy = false;
        if (held) {
            const DctFrameAction action = dctframeaction(m.shown, m.lastStreamTime);
            if (action != DctFrameAction::kWait) {
                if (action == DctFrameAction::kShow)
                    showPicture(m, held);
                else
                    ++m.dropped;
                cdstreamrelease(m.primary, held);
                held = nullptr;
                // A dropped picture moves the position on as well, otherwise the pictures could
                // not catch up with the sound.
                ++m.shown;
                busy = true;
            }
        }
        checkKeys(m);
        // A sound clock that stands still for two seconds counts as an abort, which also keeps
        // playFixedRate from running.
        if (now() - m.lastStreamTick > stall)
            m.aborted = true;
        // The loop rests when no picture was due, so late pictures are dropped one after another
        // without a wait between them.
        if (!busy)
            waitpoll(1);
    }
    stopstream();
    return true;
}

// The fixed-rate loop has no stream player taking the sound chunks, so they are released here
// unplayed.
void dropSound(Movie &m) {
    while (CdPacket *packet = cdstreamgetpacket(m.secondary))
        if (packet != CDSTREAM_ENDOFFILE)
            cdstreamrelease(m.secondary, packet);
}

// The pictures left (all of them without sound) at the fixed rate.
void playFixedRate(Movie &m) {
    const uint32_t stall = uint32_t(2 * tickRate());
    uint32_t lastFrame = now();
    // A deadline of zero lets the first picture appear without a wait.
    setdeadline(0);
    while ((m.held || !m.ended) && !m.aborted) {
        dropSound(m);
        CdPacket *packet = m.held ? m.held : nextPicture(m);
        // Cleared because the packet is released below; cleanUp would otherwise release it a
        // second time.
        m.held = nullptr;
        if (packet) {
            while (!deadlinepassed() && !m.aborted) {
                waitpoll(1);
                checkKeys(m);
            }
            // Set before the picture is decoded, so decoding time counts as part of the interval.
            // At 128 ticks a second it is 128 / 15 = 8 ticks.
            setdeadline(tickRate() / kFramesPerSecond);
            showPicture(m, packet);
            cdstreamrelease(m.primary, packet);
            ++m.shown;
            lastFrame = now();
        } else {
            waitpoll(1);
        }
        checkKeys(m);
        if (now() - lastFrame > stall)
            m.aborted = true;
    }
}

// The first picture chunk within 2 seconds, or null.
CdPacket *waitFirstPicture(Movie &m) {
    const uint32_t start = now();
    const uint32_t limit = uint32_t(2 * tickRate());
    // The unsigned difference stays right when the tick counter wraps.
    while (!m.ended && now() - start <= limit) {
        polltasks(0);
        if (CdPacket *packet = nextPicture(m))
            return packet;
        waitpoll(1);
    }
    return nullptr;
}

// Works on a Movie set up to any point, since unset members are null or zero. The held packet goes
// back before its stream is closed, and the last flush keeps the key that stopped the movie from
// reaching the menu.
void cleanUp(Movie &m) {
    Showdct_gFramesShown = m.shown - m.dropped;
    Showdct_gFramesDropped = m.dropped;
    if (m.held)
        cdstreamrelease(m.primary, m.held);
    if (m.tokens)
        freemem(m.tokens);
    if (m.picture)
        freemem(m.picture);
    if (m.surface)
        freewindow(m.surface);
    if (m.tiles)
        hw3dtexfreeall();
    if (m.primary)
        closecdstream(m.primary);
    FeScreen_MovieEnd();
    flushkeys();
}

}  // namespace

// Fills up to kDctMaxTiles quads. For 320 x 240 there are 5 columns and 4 rows from corner 0, 0.
// The last row holds 240 % 64 = 48 lines, so its quads run from y 384 to 479 and t1 is 47.5 / 64,
// about 0.742.
int32_t dcttilelayout(int32_t width, int32_t height, DctTileQuad *quads) {
    if (width <= 0 || height <= 0 || width > kDctMaxWidth || height > kDctMaxHeight)
        return 0;
    const int32_t left = (kScreenWidth - 2 * width) / 2, top = (kScreenHeight - 2 * height) / 2;
    const int32_t columns = (width + kDctTile - 1) / kDctTile, rows = (height + kDctTile - 1) / kDctTile;
    int32_t n = 0;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) {
            DctTileQuad &q = quads[n++];
            q.x0 = float(left + 2 * kDctTile * j), q.y0 = float(top + 2 * kDctTile * i);
            q.x1 = q.x0 + 2 * kDctTile, q.y1 = q.y0 + 2 * kDctTile;
            q.s1 = 1.0f, q.t1 = 1.0f;
            // A partly filled last column shows just its used texels. The half texel taken off
            // keeps the sampling from reaching the unused part beside them.
            if (j == columns - 1 && width % kDctTile != 0) {
                q.x1 = float(left + 2 * width - 1);
                q.s1 = (float(width % kDctTile) - 0.5f) / kDctTile;
            }
            if (i == rows - 1 && height % kDctTile != 0) {
                q.y1 = float(top + 2 * height - 1);
                q.t1 = (float(height % kDctTile) - 0.5f) / kDctTile;
            }
        }
    return n;
}

bool dctkeystopsmovie(int32_t key) {
    return key != 0 && key != kKeyUp && key != kKeyDown && key != kKeyLeft && key != kKeyRight;
}

// With 10 pictures gone, a clock of 10 waits, 11 shows the next one, and 12 or more drops it to
// catch up.
DctFrameAction dctframeaction(int32_t shown, int32_t streamTime) {
    if (shown >= streamTime)
        return DctFrameAction::kWait;
    return streamTime - shown >= 2 ? DctFrameAction::kDrop : DctFrameAction::kShow;
}

// Width and height are written before they are judged, so they may hold a refused size when this
// returns false. A 320 x 200 picture is refused because 200 is not a multiple of 16.
bool dctpicturesize(const uint8_t *chunk, int32_t bytes, int32_t &width, int32_t &height) {
    if (bytes < kDctHeaderBytes)
        return false;
    width = loadles16(chunk + 0x0C);
    height = loadles16(chunk + 0x0E);
    return width > 0 && height > 0 && width % 16 == 0 && height % 16 == 0 && width <= kDctMaxWidth &&
           height <= kDctMaxHeight;
}

// The size comes from the caller, not from this chunk, so tokens and pixels stay within the
// buffers made for the first picture. A chunk that is too short leaves the picture buffer as it
// was.
int32_t dctdecodeframe(const uint8_t *chunk, int32_t bytes, int32_t width, int32_t height, uint16_t *tokens,
                       uint32_t *picture) {
    if (bytes < kDctHeaderBytes)
        return 0;
    const int32_t count = dctdecodetokens(chunk + kDctHeaderBytes, bytes - kDctHeaderBytes, tokens, width * height);
    dctsetquant(loadles16(chunk + 0x14));
    return dctdecodepicture(tokens, count, picture, width, height);
}

// Opens the streams, sizes everything from the first picture, plays with sound and then at the
// fixed rate. Once FeScreen_MovieBegin has run, every way out passes through cleanUp, which calls
// FeScreen_MovieEnd.
int32_t SHOWDCT(const char *name, int32_t) {
    char path[260];
    std::snprintf(path, sizeof path, "%s%s", InstallText_Line(kInstallMovieFolder), name);
    if (!fileexists(path)) {
        std::fprintf(stderr, "The movie %s is missing; it is skipped.\n", path);
        return 0;
    }
    flushkeys();
    FeScreen_MovieBegin();
    cdspeedtest(path, path);
    Movie m;
    m.primary = opencdstream(kPrimaryRing, kStreamBlock, 0);
    if (m.primary)
        m.secondary = opensecondarystream(kSoundTag, kSoundMask, kSecondaryRing, 0);
    // Testing the secondary stream covers the primary too, as it is opened only when the primary
    // exists.
    if (!m.secondary || cdstreamplay(m.primary, path) != 1) {
        std::fprintf(stderr, "The movie %s cannot be streamed; it is skipped.\n", path);
        cleanUp(m);
        return 0;
    }
    CdPacket *first = waitFirstPicture(m);
    if (!first || !setUp(m, first)) {
        std::fprintf(stderr, "The movie %s has no pictures it can show; it is skipped.\n", path);
        // Handed over even though set-up failed, so that cleanUp releases the packet; null is fine
        // here.
        m.held = first;
        cleanUp(m);
        return 0;
    }
    m.held = first;
    // The result is not needed: playFixedRate shows whatever pictures are left, which is all of
    // them when there was no sound, and does nothing after an abort.
    playWithSound(m);
    playFixedRate(m);
    cleanUp(m);
    return m.aborted ? 1 : 0;
}
