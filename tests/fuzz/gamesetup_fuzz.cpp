// seeds: fedata/pc/config/config.dat install.win
// The race parameter stream: any words are parsed without reading past
// them, and a record that is applied passes every range check.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/core.h"
#include "race/race.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = initmemory(1000, 10485760) != 0;
    if (!ready)
        return 0;
    std::vector<int32_t> words(size / sizeof(int32_t));
    if (!words.empty())
        std::memcpy(words.data(), data, words.size() * sizeof(int32_t));
    GameSetup_gData = {};
    const GameSetupData before = GameSetup_gData;
    if (GameSetup_ApplyWords(words.data(), static_cast<int32_t>(words.size()))) {
        if (*GameSetup_Check(GameSetup_gData))
            std::abort();
        for (int32_t n = 0; n < GameSetup_gData.carCount; ++n)
            if (!std::memchr(GameSetup_gData.players[n].displayName, 0, sizeof GameSetup_gData.players[n].displayName))
                std::abort();
    } else if (std::memcmp(&before, &GameSetup_gData, sizeof before) != 0) {
        std::abort();  // a refused record leaves the old one
    }
    return 0;
}
