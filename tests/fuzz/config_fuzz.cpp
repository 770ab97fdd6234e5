// seeds: fedata/pc/config/config.dat
// "config.dat": any file is loaded or refused without harm, and settings
// that are taken always give a race set-up the race accepts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/core.h"
#include "frontend/frontend.h"
#include "fuzzsupport.h"
#include "race/race.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A folder of this run's own: fuzz runs side by side never share it.
    static const std::string folder = fuzz::tempfolder() + "/";
    static const bool ready = [] {
        if (!initmemory(1000, 10485760))
            return false;
        std::string lines;
        // The settings (25) and the records they read the best lap from
        // (24) both in the temporary folder.
        for (int i = 0; i < 26; ++i)
            lines +=
                "00=" + std::string(i == kInstallSettingsFolder || i == kInstallRecordsFolder ? folder : "") + "\n";
        InstallText_Parse(lines.data(), static_cast<int32_t>(lines.size()));
        return true;
    }();
    if (!ready)
        return 0;
    fuzz::writeinput("config.dat", data, size);
    if (Front_LoadConfig() != 0)
        return 0;  // refused: the defaults were built
    if (*Front_CheckSettings(Front_gSettings))
        std::abort();
    // The settings taken, raced alone or on a split screen, in every race type.
    Front_gSettings.gameMode = size > 9 ? data[9] % 2 : 0;
    Front_gSettings.raceType = size > 10 ? data[10] % 4 : 0;
    if (!GameSetup_Apply(Front_FillDataStream(MinFront_NewDataStream())))
        std::abort();
    return 0;
}
