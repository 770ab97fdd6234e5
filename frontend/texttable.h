// The per-language text tables ("text.eng" ... "text.swe"): an array of
// 12-byte entries indexed by text id (font, colours, justification,
// position and the offset of the string), followed by the strings in the
// fonts' 8-bit character set. Text ids are constants of the program.
//
// The file holds no count: the table is read only inside the file, its
// entries ending where the first string begins. An id beyond the table, or
// an entry whose string lies outside the file or is not terminated in it,
// gives an empty text and zero fields.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kTextEntryBytes = 12;

// An entry, little-endian in the file.
struct TextEntry {
    uint8_t font;  // size id 13, 14, 16, 18 or 36
    uint8_t colour;  // normal colour index
    uint8_t highlight;  // highlight colour index
    uint8_t justify;  // 0 left, 1 right, 2 centred; 3..5 the same with shadow
    int16_t x, y;
    uint32_t offset;  // of the NUL-terminated string from the start of the file
};
static_assert(sizeof(TextEntry) == kTextEntryBytes);

// Loads the table of a language 0..5 (named by line 22 of "install.win" and
// the language's file name); another language changes nothing. A missing
// table is a fatal error: the front end cannot run without its texts.
void Text_Load(int32_t language);
// Takes a copy of a table image instead of a file (tools, tests, fuzzing).
void Text_Use(const void *image, int32_t size);
void Text_Free();
// The number of ids the loaded table holds, 0 without one.
int32_t Text_Count();

// The text of an id; "" for an id the table does not hold.
const char *Text_Get(int32_t id);
int32_t Text_GetFont(int32_t id);
int32_t Text_GetColour(int32_t id);
int32_t Text_GetHighlight(int32_t id);
int32_t Text_GetJustify(int32_t id);
int32_t Text_GetX(int32_t id);
int32_t Text_GetY(int32_t id);

// The entry count of a table image (entries end where the lowest string
// offset they name begins, or at the end of the image).
int32_t Text_CountEntries(const uint8_t *image, size_t size);
