// seeds: fedata/pc/save/*.tou
// Tournament files: any bytes are resumed or refused without harm; a file
// that is taken leaves settings the race accepts and a start order that
// holds every racer once.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "frontend/frontend.h"
#include "race/race.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = initmemory(1000, 10485760) != 0;
    if (!ready || size > 4096)
        return 0;
    alignas(8) static uint8_t running[kTournamentFileSize];
    std::memset(running, 0, sizeof running);
    Stattool_gCurTournament = reinterpret_cast<StatTournament *>(running);
    Front_DefaultSettings();
    if (!Tournament_Resume(data, int32_t(size))) {
        if (Stattool_gCurTournament)
            std::abort();
        return 0;
    }
    if (*Front_CheckSettings(Front_gSettings) || std::memcmp(running, data, sizeof running) != 0)
        std::abort();
    bool seen[8] = {};
    for (uint8_t order : Stattool_gTournamentOrder) {
        if (order >= 8 || seen[order])
            std::abort();
        seen[order] = true;
    }
    Front_gSettings.gameMode = Front_gSettings.gameMode % 2;
    if (!GameSetup_Apply(Front_FillDataStream(MinFront_NewDataStream())))
        std::abort();
    return 0;
}
