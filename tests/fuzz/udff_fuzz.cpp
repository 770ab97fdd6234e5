// seeds: gamedata/art/*.fsh fedata/pc/fonts/*.ffn
// The data-file reader over a memory image, read as the game reads it (a
// byte, then 32-bit integers while they fit), and the data-file trailer
// check on the same bytes in a block.
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    MemBlock *block = size ? allocblock("udff", int32_t(size), 0) : nullptr;
    if (!block)
        return 0;
    std::memcpy(block->data, data, size);
    if (udffhandle *handle = Udff_Opena(nullptr, block->data, 0)) {
        size_t at = 0;
        if (size >= 1) {
            Udff_ReadByte(handle);
            at = 1;
        }
        for (; at + 4 <= size && at < 4096; at += 4)
            Udff_ReadInt(handle);
        Udff_Close(handle);
    }
    hascrcf(block);
    crcvalid(block);
    if (MemBlock *checked = crchook(block, "fuzz.dat", 0))
        freeblock(checked);
    return 0;
}
