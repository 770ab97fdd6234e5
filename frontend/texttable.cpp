// The per-language text tables.
#include "texttable.h"

#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "installtext.h"
#include "language.h"

namespace {

constexpr size_t kPathSize = 260;

// The loaded table (a named block holding the file) and what it holds.
uint8_t *gTable;
size_t gSize;
int32_t gCount;

TextEntry entryAt(const uint8_t *image, int32_t id) {
    const uint8_t *p = image + size_t(id) * kTextEntryBytes;
    return {p[0], p[1], p[2], p[3], int16_t(loadle16(p + 4)), int16_t(loadle16(p + 6)), loadle32(p + 8)};
}

// The entry of an id the table holds; false for any other id.
bool entryOf(int32_t id, TextEntry &out) {
    if (!gTable || id < 0 || id >= gCount)
        return false;
    out = entryAt(gTable, id);
    return true;
}

// A field of an id's entry, 0 for an id the table does not hold.
template <class Field>
int32_t fieldOf(int32_t id, Field TextEntry::*field) {
    TextEntry e;
    return entryOf(id, e) ? int32_t(e.*field) : 0;
}

void adopt(uint8_t *table, size_t size) {
    gTable = table;
    gSize = size;
    gCount = Text_CountEntries(table, size);
}

}  // namespace

int32_t Text_CountEntries(const uint8_t *image, size_t size) {
    if (!image)
        return 0;
    size_t limit = size;
    int32_t count = 0;
    while (size_t(count + 1) * kTextEntryBytes <= limit) {
        const size_t offset = loadle32(image + size_t(count) * kTextEntryBytes + 8);
        ++count;
        // A string that starts inside the entries read so far is no string;
        // any other start ends the entries.
        if (offset >= size_t(count) * kTextEntryBytes && offset < limit)
            limit = offset;
    }
    return count;
}

void Text_Load(int32_t language) {
    if (!Language_IsValid(language))
        return;
    Text_Free();
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s%s", InstallText_Line(kInstallTextFolder), kLanguageTextFiles[language]);
    DEBUG_SOURCE();
    MemBlock *block = loadfileblock(path, 0);
    if (!block)
        FATALERROR("Text_Load: CANNOT LOAD %s", path);
    adopt(static_cast<uint8_t *>(hdrdata(block)), size_t(hdrsize(block)));
}

void Text_Use(const void *image, int32_t size) {
    Text_Free();
    if (size < 0)
        size = 0;
    DEBUG_SOURCE();
    auto *copy = static_cast<uint8_t *>(allocmem("texttable", size > 0 ? size : 1, 0));
    if (!copy)
        FATALERROR("Text_Use: NO MEMORY FOR A TEXT TABLE OF %d BYTES", size);
    if (size > 0)
        std::memcpy(copy, image, size_t(size));
    adopt(copy, size_t(size));
}

void Text_Free() {
    if (gTable)
        freemem(gTable);
    gTable = nullptr;
    gSize = 0;
    gCount = 0;
}

int32_t Text_Count() { return gCount; }

const char *Text_Get(int32_t id) {
    TextEntry e;
    if (!entryOf(id, e))
        return "";
    const size_t start = size_t(gCount) * kTextEntryBytes;
    if (e.offset < start || e.offset >= gSize || !std::memchr(gTable + e.offset, 0, gSize - e.offset))
        return "";
    return reinterpret_cast<const char *>(gTable + e.offset);
}

int32_t Text_GetFont(int32_t id) { return fieldOf(id, &TextEntry::font); }
int32_t Text_GetColour(int32_t id) { return fieldOf(id, &TextEntry::colour); }
int32_t Text_GetHighlight(int32_t id) { return fieldOf(id, &TextEntry::highlight); }
int32_t Text_GetJustify(int32_t id) { return fieldOf(id, &TextEntry::justify); }
int32_t Text_GetX(int32_t id) { return fieldOf(id, &TextEntry::x); }
int32_t Text_GetY(int32_t id) { return fieldOf(id, &TextEntry::y); }
