// seeds: gamedata/drivers/Tr00.spa gamedata/drivers/Tr00.lna
// The speed and line files, any bytes (packed or not) on a track of a
// slice count the first byte chooses: a file shorter than the track gives
// way to the defaults, and every slice's lookup stays inside the tables.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzzsupport.h"
#include "race/race.h"

namespace {

void writeFile(const std::string &path, const uint8_t *data, size_t size) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    if (size < 1 || size > (1u << 16))
        return 0;
    static const bool entered = chdir(fuzz::tempfolder().c_str()) == 0;
    if (!entered)
        std::abort();
    BWorld_gSliceCount = 1 + data[0] * 4;
    GameSetup_gData = {};
    char speedName[260], lineName[260];
    Ai_SpeedFileName(speedName, sizeof speedName, false);
    Ai_SpeedFileName(lineName, sizeof lineName, true);
    writeFile(speedName, data + 1, size - 1);
    writeFile(lineName, data + 1 + (size - 1) / 2, (size - 1) / 2);
    AiSpeeds_Load();
    for (int32_t slice = -2; slice < BWorld_gSliceCount + 2; ++slice) {
        int32_t target = -1;
        if (!Ai_SpeedTarget(slice, &target) || target < 0 || target > 255)
            std::abort();
        if (Ai_LineLane(slice) < 0 || Ai_LineLane(slice) > 255)
            std::abort();
    }
    Ai_RaceEnd();
    return 0;
}
