// seeds: gamedata/tracks/*.can
// Keyframe paths: a file taken as a path is evaluated at any tick, played
// once or looped, without reading past its frames.
#include <vector>

#include "race/race.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A copy of exactly the file's bytes, so that a read past them is seen.
    const std::vector<uint8_t> bytes(data, data + size);
    CanPath path;
    if (!CanAnim_ReadPath(bytes.data(), int64_t(bytes.size()), &path))
        return 0;
    if (path.frames < 1 || int64_t(kCanHeaderSize) + int64_t(kCanFrameSize) * path.frames > int64_t(size))
        __builtin_trap();
    Vec3 at;
    Mat3 m;
    for (int32_t t : {0, 1, 5, 6, 399, 400, 401, 65535, 1 << 20, 0x7FFFFFFF}) {
        CanAnim_EvaluatePath(path, kCanModeOnce, &at, &m, t);
        CanAnim_EvaluatePath(path, 0, &at, &m, t);
    }
    return 0;
}
