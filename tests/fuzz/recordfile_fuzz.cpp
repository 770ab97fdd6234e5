// seeds:
// A track's records file (".stf"): any file is read, or rebuilt when it is
// not 620 bytes, into a table whose names are terminated in their fields,
// and its record lines are made without harm.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontend/frontend.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = [] {
        fuzz::startmemory();
        std::string lines;
        for (int i = 0; i < 25; ++i)
            lines += "00=" + std::string(i == kInstallRecordsFolder ? fuzz::tempfolder() + "/" : "") + "\n";
        InstallText_Parse(lines.data(), static_cast<int32_t>(lines.size()));
        return true;
    }();
    if (!ready)
        return 0;
    fuzz::writeinput("oval.stf", data, size);
    StatTrackRecords records;
    Stattool_LoadRecords(0, &records);
    for (const RecordEntry &e : records.entries)
        if (!std::memchr(e.name, 0, sizeof e.name))
            std::abort();
    if (size != size_t(RecordsFileSize) && records.entries[0].time != 0)
        std::abort();  // rebuilt without a template: empty
    char line[kStattoolLineSize];
    Stattool_BestLapLine(0, line);
    for (int32_t laps : {2, 3, 4})
        Stattool_TopRecordLine(0, laps, line);
    return 0;
}
