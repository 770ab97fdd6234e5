// seeds: fedata/pc/stats/prh/*.ssf
// The race-history template and file: the input as a template creates a
// history file of exactly 9,020 bytes, and as a history file it is read
// (or created again when it is not that size) without harm.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = [] {
        fuzz::startmemory();
        std::string lines;
        for (int i = 0; i <= kInstallHistoryFolder; ++i)
            lines += "00=" + std::string(i == kInstallHistoryFolder ? fuzz::tempfolder() + "/" : "") + "\n";
        InstallText_Parse(lines.data(), static_cast<int32_t>(lines.size()));
        return true;
    }();
    if (!ready)
        return 0;
    fuzz::writeinput("prh01.ssf", data, size);
    if (Prhstat_CreateFile(0, 0) != 1 || filesize((fuzz::tempfolder() + "/prh01.stf").c_str()) != kPrhFileBytes)
        std::abort();
    fuzz::writeinput("bprh01.stf", data, size);
    std::vector<PrhEntry> entries(kPrhAges);
    const int32_t car = size ? data[0] % 16 : 0;
    Prhstat_LoadCar(entries.data(), 0, car, size > 1 ? data[1] % 9 : 2, 1);
    return 0;
}
