// The text-table compiler.
#include "texttable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "bytebuffer.h"
#include "frontend/frontend.h"

namespace writers {

#ifdef TARVEX_TEXT_SOURCES
const char *const kTextSourceFolder = TARVEX_TEXT_SOURCES;
#else
// A relative path, so it resolves against the working directory of the running tool.
const char *const kTextSourceFolder = "tools/texts";
#endif

namespace {

// One text's look, in the order in which a front-end table entry stores these four bytes.
struct Style {
    uint8_t font, colour, highlight, justify;
};

constexpr int32_t kLargestId = 32767;
constexpr uint8_t kFontSizes[] = {13, 14, 16, 18, 36};
// This and the next are counts, so the highest accepted value is one less: colours 0..8,
// justifications 0..5.
constexpr int32_t kColours = 9;
constexpr int32_t kJustifications = 6;
// The Latin-1 letters of the race's text glyphs besides printable ASCII.
constexpr uint8_t kRaceExtraCodes[] = {145, 146, 161, 176, 191, 193, 196, 199, 201, 205, 209, 211, 214,
                                       218, 220, 225, 228, 231, 233, 237, 241, 243, 246, 250, 252};

// The carriage return is in the set because std::getline cuts only at the line feed, which leaves
// one at the end of each line of a CRLF file.
std::string trim(const std::string &s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// std::getline yields no part after a final separator, so the check below adds it: "a|b|" gives
// "a", "b" and an empty part. An empty string gives no parts at all. There is no escape, so a text
// can't contain the separator.
std::vector<std::string> split(const std::string &s, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, at))
        parts.push_back(part);
    if (!s.empty() && s.back() == at)
        parts.emplace_back();
    return parts;
}

std::vector<std::string> words(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Accepts only a string that strtol consumes to its end, so "12a" and a lone "-" are refused. A
// number too large for long comes back saturated and then fails the range check. out is written
// only on success.
bool number(const std::string &s, int32_t low, int32_t high, int32_t &out) {
    if (s.empty())
        return false;
    char *end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end || v < low || v > high)
        return false;
    out = int32_t(v);
    return true;
}

bool fontOk(int32_t font) {
    return std::find(std::begin(kFontSizes), std::end(kFontSizes), font) != std::end(kFontSizes);
}

// Four numbers FONT/COLOUR/HIGHLIGHT/JUSTIFY, or FONT COLOUR HIGHLIGHT
// JUSTIFY as separate words.
bool parseStyle(const std::vector<std::string> &parts, Style &out, std::string &why) {
    int32_t v[4];
    // The size test must come first, since the other tests index parts. The font is held to 0..255
    // here so that it fits its byte, and to the known sizes below so that a wrong one gets its own
    // message.
    if (parts.size() != 4 || !number(parts[0], 0, 255, v[0]) || !number(parts[1], 0, kColours - 1, v[1]) ||
        !number(parts[2], 0, kColours - 1, v[2]) || !number(parts[3], 0, kJustifications - 1, v[3])) {
        why = "a style is FONT COLOUR HIGHLIGHT JUSTIFY (colours 0..8, justification 0..5)";
        return false;
    }
    if (!fontOk(v[0])) {
        why = "the font must be 13, 14, 16, 18 or 36";
        return false;
    }
    out = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3])};
    return true;
}

// Every code accepted here is at most 0xFF, which is what lets toLatin1 store it in one char
// without loss. For the front end 0x7F..0x9F are refused; the race takes only the listed codes
// above ASCII, and no line break.
bool allowed(uint32_t code, TextSourceKind kind) {
    if (code == '\n')
        return kind == TextSourceKind::FrontEnd;
    if (code >= 0x20 && code <= 0x7E)
        return true;
    if (kind == TextSourceKind::FrontEnd)
        return code >= 0xA0 && code <= 0xFF;
    return std::find(std::begin(kRaceExtraCodes), std::end(kRaceExtraCodes), code) != std::end(kRaceExtraCodes);
}

// The code point of the UTF-8 sequence at i and its length; 0 length for a
// byte that starts no sequence.
uint32_t decodeUtf8(const std::string &s, size_t i, size_t &length) {
    const auto c = uint8_t(s[i]);
    // The lead byte alone tells the length; 0x80..0xBF are continuation bytes and can't start a
    // sequence. A sequence that would run past the end of the string is refused as well.
    length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > s.size()) {
        length = 0;
        return 0;
    }
    // The shift strips the length bits from the lead byte. For C3 A9 the length is 2, the mask
    // 0x1F leaves 3, and 3 << 6 | 0x29 gives 0xE9.
    uint32_t code = length == 1 ? c : c & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = uint8_t(s[i + k]);
        if ((next & 0xC0) != 0x80) {
            length = 0;
            return 0;
        }
        code = code << 6 | (next & 0x3Fu);
    }
    return code;
}

// UTF-8 to the 8-bit set, with "\n" as a line break.
bool toLatin1(const std::string &utf8, TextSourceKind kind, std::string &out, std::string &why) {
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 0;
        uint32_t code = decodeUtf8(utf8, i, length);
        // Two source characters, a backslash and an n, become one line break. Any other backslash
        // stays as it is. In-race texts get as far as allowed(), which refuses the break.
        if (utf8[i] == '\\' && i + 1 < utf8.size() && utf8[i + 1] == 'n') {
            code = '\n';
            length = 2;
        }
        if (length == 0) {
            why = "the text is not UTF-8";
            return false;
        }
        if (!allowed(code, kind)) {
            char text[80];
            std::snprintf(text, sizeof text, "the character U+%04X is not in the glyphs of these texts", code);
            why = text;
            return false;
        }
        out.push_back(char(code));
        i += length;
    }
    return true;
}

// The six texts after the leading fields.
bool parseTexts(const std::vector<std::string> &fields, TextSourceKind kind, TextSourceEntry &e, std::string &why) {
    // Field 0 holds the id and, for the front end, the style and position, so a full line has
    // seven fields.
    if (fields.size() != size_t(kTextLanguages) + 1) {
        why = "a text line holds six texts (English, German, French, Spanish, Italian, Swedish)";
        return false;
    }
    for (int32_t l = 0; l < kTextLanguages; ++l) {
        // Trimming lets the columns be padded freely, but it also means that a text can't begin or
        // end with a space.
        const std::string field = trim(fields[size_t(l) + 1]);
        if (field.empty()) {
            why = "an empty text is written \"\"";
            return false;
        }
        if (field == "\"\"") {
            e.texts[size_t(l)].clear();
        } else if (field == "=" && l > 0) {
            // English is parsed first, so its converted text is ready to copy. In the English
            // column itself "=" is ordinary text.
            e.texts[size_t(l)] = e.texts[0];
        } else if (!toLatin1(field, kind, e.texts[size_t(l)], why)) {
            return false;
        }
    }
    return true;
}

// Fills e from the split line, which must have at least one field. In-race entries keep the
// default style and position of TextSourceEntry, as their image doesn't store them.
bool parseEntry(const std::vector<std::string> &fields, TextSourceKind kind, const std::map<std::string, Style> &styles,
                TextSourceEntry &e, std::string &why) {
    const std::vector<std::string> head = words(fields[0]);
    const size_t expected = kind == TextSourceKind::FrontEnd ? 4 : 1;
    if (head.size() != expected) {
        why = kind == TextSourceKind::FrontEnd ? "a text line starts ID STYLE X Y" : "a text line starts ID";
        return false;
    }
    if (!number(head[0], 0, kLargestId, e.id)) {
        why = "the id must be a number 0..32767";
        return false;
    }
    if (kind == TextSourceKind::FrontEnd) {
        Style style{};
        // Names are tried first, so a named style wins over a literal such as 18/2/4/0. Only
        // styles from earlier lines are in the map, so a style line must stand above its first
        // use.
        if (const auto named = styles.find(head[1]); named != styles.end()) {
            style = named->second;
        } else if (!parseStyle(split(head[1], '/'), style, why)) {
            why = "unknown style \"" + head[1] + "\" (" + why + ")";
            return false;
        }
        int32_t x = 0, y = 0;
        if (!number(head[2], -32768, 32767, x) || !number(head[3], -32768, 32767, y)) {
            why = "X and Y must be numbers";
            return false;
        }
        e.font = style.font, e.colour = style.colour, e.highlight = style.highlight, e.justify = style.justify;
        e.x = int16_t(x), e.y = int16_t(y);
    }
    return parseTexts(fields, kind, e, why);
}

// Both put functions store the low byte first and overwrite in place, so the bytes must already
// exist. This one drops everything above 16 bits.
void put16(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Appends a string once, returning its offset.
size_t internString(std::vector<uint8_t> &out, std::map<std::string, size_t> &placed, const std::string &text) {
    // Equal texts share one copy. The offset counts from the start of the image, because out
    // already begins with the table of entries.
    if (const auto found = placed.find(text); found != placed.end())
        return found->second;
    const size_t at = out.size();
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    placed[text] = at;
    return at;
}

// A table of entries of the given size for the ids 0 to the largest, then
// the strings; put fills an id's entry (null for an id the description
// lacks) with the offset of its text.
template <class Put>
std::vector<uint8_t> image(const TextSource &source, int32_t language, size_t entryBytes, Put put) {
    std::map<int32_t, const TextSourceEntry *> ids;
    // A repeated id would keep its last entry here; parseTextSource refuses repeats before that
    // can happen.
    for (const TextSourceEntry &e : source.entries)
        ids[e.id] = &e;
    // The map is ordered, so its last key is the largest id. Without entries the image is empty.
    const int32_t count = ids.empty() ? 0 : ids.rbegin()->first + 1;
    // The table is laid out in full before any string is added. With ids 0 and 2 at 12 bytes each
    // it has 3 entries, so the first string lands at offset 36, and id 1 points at an empty
    // string.
    std::vector<uint8_t> out(size_t(count) * entryBytes, 0);
    std::map<std::string, size_t> placed;
    for (int32_t id = 0; id < count; ++id) {
        const auto found = ids.find(id);
        const TextSourceEntry *e = found != ids.end() ? found->second : nullptr;
        const size_t text = internString(out, placed, e ? e->texts[size_t(language)] : std::string());
        // put gets an index rather than a pointer, because adding a string can move the vector's
        // storage.
        put(out, size_t(id) * entryBytes, e, text);
    }
    return out;
}

std::string readWhole(const std::string &path, bool &ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The state of the file stream is tested, not that of the text stream: an empty file sets the
    // fail bit on text but still counts as read.
    ok = static_cast<bool>(in);
    return text.str();
}

// Puts the path before the parser's message, so the reason reads "path: line N: reason".
bool compile(const std::string &source, TextSourceKind kind, TextSource &out, std::string &error) {
    bool read = false;
    const std::string text = readWhole(source, read);
    if (!read) {
        error = "cannot read " + source;
        return false;
    }
    if (!parseTextSource(text, kind, out, error)) {
        error = source + ": " + error;
        return false;
    }
    return true;
}

}  // namespace

// Stops at the first fault; entries parsed before it stay in out, so out is of use only when this
// returns true.
bool parseTextSource(const std::string &text, TextSourceKind kind, TextSource &out, std::string &error) {
    out.entries.clear();
    std::map<std::string, Style> styles;
    std::set<int32_t> seen;
    std::istringstream in(text);
    int32_t number = 0;
    for (std::string raw; std::getline(in, raw);) {
        // Blank and comment lines count too, so that the number matches what a text editor shows.
        ++number;
        std::string why;
        // A "#" starts a comment outside the texts.
        const size_t bar = raw.find('|');
        // Only a "#" before the first bar starts a comment; after it the sign belongs to a text,
        // as in "12 | #1 | ...".
        const size_t hash = raw.find('#');
        const std::string line =
            hash != std::string::npos && (bar == std::string::npos || hash < bar) ? raw.substr(0, hash) : raw;
        if (trim(line).empty())
            continue;
        const std::vector<std::string> fields = split(line, '|');
        const std::vector<std::string> head = words(fields[0]);
        // A line that starts with "style" but holds a bar, or stands in an in-race description,
        // goes on to parseEntry and is refused there.
        if (!head.empty() && head[0] == "style" && fields.size() == 1 && kind == TextSourceKind::FrontEnd) {
            Style style{};
            if (head.size() != 6 || !parseStyle({head.begin() + 2, head.end()}, style, why)) {
                error = "line " + std::to_string(number) + ": a style line is style NAME FONT COLOUR HIGHLIGHT JUSTIFY";
                return false;
            }
            // Entries copy the values, so giving a name a second time changes only the lines below
            // it.
            styles[head[1]] = style;
            continue;
        }
        TextSourceEntry e;
        e.line = number;
        if (!parseEntry(fields, kind, styles, e, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        if (!seen.insert(e.id).second) {
            error = "line " + std::to_string(number) + ": id " + std::to_string(e.id) + " is given twice";
            return false;
        }
        out.entries.push_back(std::move(e));
    }
    return true;
}

std::vector<uint8_t> textTableImage(const TextSource &source, int32_t language) {
    return image(source, language, 12, [](std::vector<uint8_t> &out, size_t at, const TextSourceEntry *e, size_t text) {
        if (e) {
            out[at] = e->font;
            out[at + 1] = e->colour;
            out[at + 2] = e->highlight;
            out[at + 3] = e->justify;
            // The cast keeps the two's complement bits, so -1 is stored as FF FF. An id without an
            // entry keeps zeros in its first eight bytes and gets only an offset.
            put16(out, at + 4, uint16_t(e->x));
            put16(out, at + 6, uint16_t(e->y));
        }
        put32(out, at + 8, uint32_t(text));
    });
}

// Only the first two bytes of each 4-byte entry are used; the others stay zero. The offset is cut
// to 16 bits without a check here, so the caller has to test the size of the image.
std::vector<uint8_t> textsimImage(const TextSource &source, int32_t language) {
    return image(source, language, 4, [](std::vector<uint8_t> &out, size_t at, const TextSourceEntry *, size_t text) {
        put16(out, at, uint16_t(text));
    });
}

bool readFrontEndTexts(TextSource &out, std::string &error) {
    return compile(std::string(kTextSourceFolder) + "/frontend.texts", TextSourceKind::FrontEnd, out, error);
}

bool writeDemoTextTables(const std::string &root, std::string &error) {
    TextSource frontEnd, inRace;
    const std::string folder = kTextSourceFolder;
    // Both descriptions are parsed before anything is written, so a fault in either leaves
    // existing files untouched.
    if (!readFrontEndTexts(frontEnd, error) ||
        !compile(folder + "/textsim.texts", TextSourceKind::InRace, inRace, error))
        return false;
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(root) / "gamedata/art", made);
    for (int32_t l = 0; l < kTextLanguages; ++l) {
        const std::string table = root + "/" + kLanguageTextFiles[l];
        // Takes the language's extension from the front end's file name: "text.eng" gives ".eng"
        // and so "textsim.eng".
        const std::string sim = root + "/gamedata/art/textsim" + std::strchr(kLanguageTextFiles[l], '.');
        const std::vector<uint8_t> simImage = textsimImage(inRace, l);
        // Every offset is below the image's size, so this limit keeps them all positive even when
        // read as signed 16-bit values. The test comes before this language's files are written,
        // but those of earlier languages are already on disk.
        if (simImage.size() > 32767) {
            error = sim + ": the in-race texts pass the reach of their 16-bit offsets";
            return false;
        }
        if (!saveBytes(table, textTableImage(frontEnd, l)) || !saveBytes(sim, simImage)) {
            error = "cannot write " + table + " or " + sim;
            return false;
        }
    }
    return true;
}

}  // namespace writers
