// seeds: fedata/pc/save/*.tou
// The tournament record of a tournament file: any input is refused unless
// it is 712 bytes with the size field 712, and a record taken is written
// back as the same bytes (the reserved fields as zeros).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frontend/frontend.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> input(data, data + size);
    StatTournament tournament;
    const int32_t taken = Stattool_DecodeTournament(input.data(), int32_t(size), &tournament);
    if (!taken)
        return 0;
    if (size != size_t(kStatTournamentBytes))
        std::abort();
    uint8_t back[kStatTournamentBytes];
    Stattool_EncodeTournament(tournament, back);
    for (size_t at : {size_t(2), size_t(3), size_t(706), size_t(707), size_t(709), size_t(710), size_t(711)})
        input[at] = 0;
    if (std::memcmp(back, input.data(), sizeof back) != 0)
        std::abort();
    return 0;
}
