// A recording rasteriser: while a RastRecorder lives, the game's rasteriser
// table (Platform_gRasteriser) points at entries that log every call with
// its arguments and the vertices drawn, so display tests compare exact state
// and vertex sequences without OpenGL. At most one recorder lives at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace testsupport {

struct RastCall {
    // The entry without its "rast" prefix and its arguments, e.g.
    // "ColorCombine(1,0,0,2,0)"; a texture description is shown as its
    // fields in braces, a float argument by its shortest decimal form.
    std::string text;
    // DrawTriangle: three vertices; DrawLine: two.
    std::vector<RastVertex> vertices;
    // TexDownload: a copy of the texels, as many bytes as the texture takes.
    std::vector<uint8_t> texels;
    // TexDownloadTable and FogTable: the table handed over.
    const void *table;
};

class RastRecorder {
public:
    RastRecorder();
    ~RastRecorder();
    RastRecorder(const RastRecorder &) = delete;
    RastRecorder &operator=(const RastRecorder &) = delete;

    // Every call in order.
    std::vector<RastCall> calls;

    // The texts of every call.
    std::vector<std::string> log() const;
    // The texts of every call except the draws.
    std::vector<std::string> states() const;
    // The triangles drawn, three vertices each, in order.
    std::vector<std::vector<RastVertex>> triangles() const;
    // How many calls have this text.
    int count(const std::string &text) const;
    void clear() { calls.clear(); }
    // The texel copies of every download, in order.
    std::vector<std::vector<uint8_t>> downloads() const;

    // Answers of the recorded rasteriser.
    int32_t winOpenResult = 1;
    int32_t queryHardwareResult = 1;
    // The board count written into the query's record; the platform leaves
    // the record untouched.
    std::optional<int32_t> boardCount;
    bool lfbLockFails = false;
    // The scratch picture a write lock hands out (640 x 480 16-bit pixels).
    std::vector<uint16_t> lfbPixels;

private:
    const RastEntries *previous_;
};

// A vertex as the text the tests print on a mismatch.
std::string describe(const RastVertex &v);

}  // namespace testsupport

// Field-by-field equality of the rasteriser's vertex record.
bool operator==(const RastVertex &a, const RastVertex &b);
void PrintTo(const RastVertex &v, std::ostream *os);
