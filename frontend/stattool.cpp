// Records, race history and result bookkeeping.
#include "stattool.h"

#include <cstdio>

#include "installtext.h"
#include "platform/platform.h"
#include "race/race.h"

// Our own computer drivers; the set-up copies at most 8 characters of a name.
const char *const Stattool_gDriverNames[kStattoolDriverCount] = {
    "Vesna", "Okonkwo", "Marlow", "Ilse", "Tadeo", "Brannock", "Suvi", "Quill", "Dariusz", "Nkechi", "Halvard",
};

int16_t *Stattool_gKnockout;
StatTournament *Stattool_gCurTournament;
uint8_t Stattool_gTournamentOrder[8];

namespace {

constexpr const char *kTrackTags[8] = {"oval", "oz", "last", "nort", "pac", "med", "myst", "mono"};
constexpr int32_t kTemplateBase = 20;
// The callers' buffers hold a folder and a short name.
constexpr size_t kRecordNameSize = 260;

}  // namespace

void Stattool_RecordFileName(int index, char *out) {
    const char *extension = ".stf";
    if (index >= kTemplateBase && index < kTemplateBase + 8) {
        index -= kTemplateBase;
        extension = ".ssf";
    } else if (index < 0 || index >= 8) {
        index = 0;
    }
    std::snprintf(out, kRecordNameSize, "%s%s%s", InstallText_Line(kInstallRecordsFolder), kTrackTags[index],
                  extension);
}

int32_t Stattool_LapTableTop() {
    switch (GameSetup_gData.laps) {
    case 4: return 76;
    case 8: return 0;
    default: return 100;
    }
}
