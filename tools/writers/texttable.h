// The text-table compiler: turns the readable descriptions in tools/texts/
// into the front end's text tables ("text.eng" ... "text.swe": 12-byte
// entries indexed by text id, then the strings) and the race's in-race
// texts ("textsim.eng" ...: 4-byte entries holding a 16-bit offset).
//
// A description holds one line per text id with its six translations in
// UTF-8; the compiler converts them to the fonts' 8-bit set (Latin-1) and
// refuses a character the set lacks. The format is described at the top of
// tools/texts/frontend.texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

inline constexpr int32_t kTextLanguages = 6;

struct TextSourceEntry {
    int32_t id = 0;
    uint8_t font = 18, colour = 2, highlight = 4, justify = 0;
    int16_t x = 0, y = 0;
    std::array<std::string, kTextLanguages> texts;  // Latin-1
    int32_t line = 0;  // of the description
};

struct TextSource {
    std::vector<TextSourceEntry> entries;  // in the description's order
};

// The two kinds of description: the front end's tables carry a style and a
// position per id; the in-race texts only the texts, in the race's glyphs.
enum class TextSourceKind { FrontEnd, InRace };

// Parses a description; false with "line N: reason" on the first fault.
bool parseTextSource(const std::string &text, TextSourceKind kind, TextSource &out, std::string &error);

// The file images for a language 0..5. Ids from 0 to the largest run
// without gaps; an id the description lacks has an empty text.
std::vector<uint8_t> textTableImage(const TextSource &source, int32_t language);
std::vector<uint8_t> textsimImage(const TextSource &source, int32_t language);

// The descriptions' folder in the source tree.
extern const char *const kTextSourceFolder;

// Reads and parses tools/texts/frontend.texts; false with the reason.
bool readFrontEndTexts(TextSource &out, std::string &error);

// Compiles tools/texts/frontend.texts into root/text.* (opened by their
// bare names) and tools/texts/textsim.texts into root/gamedata/art/
// textsim.* (the HUD folder). False with the reason.
bool writeDemoTextTables(const std::string &root, std::string &error);

}  // namespace writers
