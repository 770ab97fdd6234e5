// seeds: gamedata/cars/cardata.viv
// The car archive, any bytes: its members are found without reading past
// it, the tuning member is read only when whole, and every car's members
// are refused or taken as the car set-up takes them.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "race/race.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool ready = initmemory(1000, 16 << 20) != 0;
    if (!ready || size == 0 || size > (8u << 20))
        return 0;
    auto *block = static_cast<uint8_t *>(galloc(static_cast<int32_t>(size)));
    if (!block)
        return 0;
    std::memcpy(block, data, size);
    Cars_gArchive = {block, static_cast<int32_t>(size)};
    int32_t length = 0;
    const uint8_t *tune = Cars_ArchiveMember("SimTune.dat", &length);
    SimTune records[2];
    if (tune && (tune < block || tune + length > block + size))
        std::abort();
    if (tune)
        Cars_ReadSimTune(tune, length, records);
    GameSetup_gData = {};
    GameSetupPlayer record{};
    record.tuning[2] = record.tuning[4] = kFixOne;
    for (int32_t row = 0; row < kCarEndMarkerRow; ++row) {
        char name[16];
        Cars_PhysicsMemberName(row, name);
        const uint8_t *member = Cars_ArchiveMember(name, &length);
        if (!member)
            continue;
        if (member < block || member + length > block + size)
            std::abort();
        carSpecs specs{};
        if (Physics_ParseCarParams(member, length, &specs) && !Physics_CheckCarParams(specs))
            Physics_DeriveCarSpecs(&specs, record);
        Cars_DataMemberName(row, name);
        member = Cars_ArchiveMember(name, &length);
        if (member && (member < block || member + length > block + size))
            std::abort();
    }
    Cars_FreeArchive();
    return 0;
}
