// seeds: gamedata/*.viv gamedata/*/*.viv fedata/*.viv fedata/*/*.viv fedata/*/*/*.viv
// Packs of both kinds ("BIGF" and C0 FB): the directory, every member by
// index and by name, and the index look-ups.
#include <string>

#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (archivekind(data, size) == 0)
        return 0;
    archivedirsize(data, size);
    uint32_t sum = 0;
    for (int index = 0; index < 4096; ++index) {
        uint32_t length = 0;
        const uint8_t *member = archivemember(data, size, index, &length);
        if (!member)
            break;
        if (member < data || member + length > data + size)
            __builtin_trap();
        if (length)
            sum += member[0] + member[length - 1];
        uint32_t offset = 0;
        const char *name = archivefind(data, size, nullptr, index, &offset, &length);
        if (name) {
            std::string copy(name, strnlen(name, 256));
            archivememberat(data, size, copy.c_str(), &length);
            archiveindexdata(data, size, copy.c_str(), &length);
            archiveindexoffset(data, size, copy.c_str());
        }
    }
    archivememberat(data, size, "missing.dat", nullptr);
    (void)sum;
    return 0;
}
