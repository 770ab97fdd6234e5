// seeds: gamedata/art/huddata.viv
// HUD panels (".rlf"): any member, and every panel of any pack, becomes a
// list of the five panel ops whose nodes lie in their block, or nothing.
#include <cstdint>
#include <cstdlib>

#include "display/display.h"
#include "fuzzsupport.h"

namespace {

void check(RenderList list, size_t size) {
    size_t nodes = 0;
    for (RenderNode *n = list.head; n; n = n->next) {
        const int32_t op = n->op;
        if (op != 18 && op != 20 && op != 29 && op != 30 && op != 33)
            std::abort();
        if (op == 20 || op == 30) {
            const TextureRecord *t = reinterpret_cast<RenderSpriteNode *>(n)->texture;
            if (t < Hud_gTextures || t >= Hud_gTextures + kHudTextureRecords)
                std::abort();
        }
        if (++nodes > size / 20 || (!n->next && n != list.tail))
            std::abort();
    }
    if (list.head)
        freemem(list.head);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    auto *block = static_cast<uint8_t *>(fuzz::inputblock(data, size));
    if (!block)
        return 0;
    check(Hud_ParsePanel(block, static_cast<uint32_t>(size)), size);
    for (const char *name : kHudPanelNames) {
        uint32_t memberSize = 0;
        if (const uint8_t *member = archivememberat(block, size, name, &memberSize))
            check(Hud_ParsePanel(member, memberSize), memberSize);
    }
    freemem(block);
    return 0;
}
