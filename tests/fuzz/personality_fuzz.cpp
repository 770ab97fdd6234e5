// seeds: gamedata/drivers/prsonal.dat
// The personalities, any bytes: a short file changes nothing, a record with
// a wrong check letter keeps its built-in values, and every index a race
// draws from the table selects one of the 13 records.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzzsupport.h"
#include "race/race.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    if (size > (1u << 16))
        return 0;
    PersonalityFile file{}, builtIn{};
    Personality_BuiltIn(&file);
    Personality_BuiltIn(&builtIn);
    Personality_Parse(data, static_cast<int32_t>(size), &file);
    for (int32_t i = 0; i < kPersonalities; ++i)
        if (file.records[i].check != 'a' + i)
            std::abort();
    if (size < size_t(kPersonalityFileBytes) && std::memcmp(&file, &builtIn, sizeof file) != 0)
        std::abort();
    Ai_gPersonalities = file;
    for (int32_t index : {-5, 0, 12, 13, 200})
        if (Personality_Get(index) < Ai_gPersonalities.records ||
            Personality_Get(index) >= Ai_gPersonalities.records + kPersonalities)
            std::abort();
    return 0;
}
