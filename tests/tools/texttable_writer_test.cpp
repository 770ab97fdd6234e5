// The text-table compiler and the front end's screen art.
#include "tools/writers/texttable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core.h"
#include "tests/core/rasterfixture.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/fontwriter.h"
#include "tools/writers/screenart.h"

namespace {

using writers::TextSource;
using writers::TextSourceKind;

// Gives the parser's message, or an empty string when the text is accepted, so one call serves
// both the faulty cases and the good ones.
std::string parseError(const std::string &text, TextSourceKind kind = TextSourceKind::FrontEnd) {
    TextSource source;
    std::string error;
    if (writers::parseTextSource(text, kind, source, error))
        return "";
    return error;
}

TEST(TextCompiler, StylesCopiesAndEmptyTextsAreRead) {
    TextSource source;
    std::string error;
    // A style is font, colour, highlight and justify in that order, either named by a style line
    // or written in place with slashes. So "menu" stands for 18/2/4/3, and 16/5/1/4 on the second
    // text line needs no style line.
    ASSERT_TRUE(writers::parseTextSource("# a comment\n"
                                         "style menu 18 2 4 3   # trailing comment\n"
                                         "\n"
                                         "7 menu 70 -5 | Go | Los | = | \"\" | Vai | Kör\n"
                                         "3 16/5/1/4 300 40 | A # B | 1 | 2 | 3 | 4 | Line\\nbreak\n",
                                         TextSourceKind::FrontEnd, source, error))
        << error;
    ASSERT_EQ(source.entries.size(), 2u);
    const writers::TextSourceEntry &go = source.entries[0];
    EXPECT_EQ(go.id, 7);
    EXPECT_EQ(go.font, 18);
    EXPECT_EQ(go.justify, 3);
    EXPECT_EQ(go.x, 70);
    EXPECT_EQ(go.y, -5);
    EXPECT_EQ(go.texts[2], "Go");  // "=" is the English text
    EXPECT_EQ(go.texts[3], "");
    EXPECT_EQ(go.texts[5], "K\xF6r");  // UTF-8 to Latin-1
    const writers::TextSourceEntry &a = source.entries[1];
    EXPECT_EQ(a.colour, 5);
    EXPECT_EQ(a.highlight, 1);
    EXPECT_EQ(a.texts[0], "A # B");  // a "#" inside a text is text
    // The source holds a backslash and an "n", which the parser turns into one line break
    // character.
    EXPECT_EQ(a.texts[5], "Line\nbreak");
}

TEST(TextCompiler, FaultsAreReportedWithTheirLine) {
    struct {
        const char *text;
        const char *error;
    } cases[] = {
        {"1 menu 0 0 | a | b | c | d | e | f", "line 1: unknown style \"menu\""},
        {"1 18/2/4/3 0 0 | a | b | c | d | e", "line 1: a text line holds six texts"},
        {"1 18/2/4/3 0 0 | a | b |  | d | e | f", "line 1: an empty text is written \"\""},
        {"1 18/2/4/3 0 0 | a | b | c | d | e | €", "line 1: the character U+20AC"},
        {"1 18/2/4/3 0 0 | a | b | c | d | e | \xE9", "line 1: the text is not UTF-8"},
        {"\n1 17/2/4/3 0 0 | a | b | c | d | e | f", "line 2: unknown style \"17/2/4/3\" (the font must be"},
        {"1 18/9/4/3 0 0 | a | b | c | d | e | f", "line 1: unknown style"},
        {"1 18/2/4/3 0 | a | b | c | d | e | f", "line 1: a text line starts ID STYLE X Y"},
        {"x 18/2/4/3 0 0 | a | b | c | d | e | f", "line 1: the id must be"},
        {"1 18/2/4/3 0 0 | a | b | c | d | e | f\n1 18/2/4/3 0 0 | a | b | c | d | e | f",
         "line 2: id 1 is given twice"},
        {"style bad 18 2 4\n", "line 1: a style line is"},
    };
    // Each faulty text is parsed by itself, so an id or a style from one case can't affect the
    // next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::string error = parseError(c.text);
        // Searching backwards from position 0 can match nowhere but at the start, so this is a
        // prefix test. The messages may go on after the expected part without breaking the test.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    // The in-race texts take the race's glyphs only: no å, no line break.
    EXPECT_EQ(parseError("1 | a | b | c | d | e | på", TextSourceKind::InRace).rfind("line 1: the character U+00E5", 0),
              0u);
    // This pair is the counterpart to the refusals: "ö" is accepted in a race text, while the line
    // break below is refused there though the front end takes it.
    EXPECT_EQ(parseError("1 | a | b | c | d | e | fö", TextSourceKind::InRace), "");
    EXPECT_NE(parseError("1 | a\\nb | b | c | d | e | f", TextSourceKind::InRace), "");
}

TEST(TextCompiler, TheTableHoldsEveryIdUpToTheLargestWithItsStringsShared) {
    TextSource source;
    std::string error;
    // The ids come out of order and id 1 is left out on purpose: the table must be sorted by id
    // and have a blank entry in the gap.
    ASSERT_TRUE(writers::parseTextSource("2 16/5/1/4 -300 40 | Hi | = | = | = | = | Hej\n"
                                         "0 18/2/4/3 10 20 | Hi | Hallo | = | = | = | =\n",
                                         TextSourceKind::FrontEnd, source, error));
    // An entry takes 12 bytes: font, colour, highlight and justify, then x and y as 16-bit numbers
    // and a 32-bit offset to the string, low bytes first. Three entries make 36, so "Hi" with its
    // zero starts at 36, the empty string at 39 and "Hej" at 40. The x of -300 is 0xFED4, stored
    // as D4 FE.
    const std::vector<uint8_t> swedish = writers::textTableImage(source, 5);
    // Three entries, then "Hi" (id 0), "" (id 1) and "Hej" (id 2).
    const std::vector<uint8_t> expected = {
        18,  2,   4, 3, 10,   0,    20,  0, 36, 0, 0, 0,  // id 0
        0,   0,   0, 0, 0,    0,    0,   0, 39, 0, 0, 0,  // id 1: not described
        16,  5,   1, 4, 0xD4, 0xFE, 40,  0, 40, 0, 0, 0,  // id 2: x -300
        'H', 'i', 0, 0, 'H',  'e',  'j', 0,
    };
    EXPECT_EQ(swedish, expected);
    const std::vector<uint8_t> english = writers::textTableImage(source, 0);
    // The 36 bytes of entries are followed by "Hi" with its zero (3 bytes) and the empty string of
    // id 1 (1 byte).
    EXPECT_EQ(english.size(), 36u + 4);  // "Hi" once for ids 0 and 2
    // Byte 32 is the low byte of the string offset of id 2 (2 * 12 + 8). It points at 36, the same
    // string that id 0 uses.
    EXPECT_EQ(english[32], 36);
    // The in-race form has the 32-bit offsets alone, without style or place. Three of them make
    // 12, "Hallo" with its zero reaches 18, and the empty string puts "Hi" at 19.
    const std::vector<uint8_t> sim = writers::textsimImage(source, 1);
    const std::vector<uint8_t> simExpected = {12, 0,   0,   0,   18,  0,   0, 0, 19,  0,   0,
                                              0,  'H', 'a', 'l', 'l', 'o', 0, 0, 'H', 'i', 0};
    EXPECT_EQ(sim, simExpected);
}

TEST(TextCompiler, TheDemoTextsCompileIntoSixTablesAndTheInRaceTexts) {
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(writers::writeDemoTextTables(dir.path(), error)) << error;
    size_t size = 0;
    for (const char *name : {"text.eng", "text.ger", "text.fre", "text.spa", "text.ita", "text.swe"}) {
        SCOPED_TRACE(name);
        const std::string table = testsupport::readFile(dir.file(name));
        ASSERT_GT(table.size(), 12000u);
        // Every table has the same number of entries: the first string
        // follows them.
        const uint32_t first = uint8_t(table[8]) | uint8_t(table[9]) << 8;
        // The size is still 0 for the first table, which has nothing to be compared with; each
        // later one is compared with the table before it.
        if (size) {
            EXPECT_EQ(first, size);
        }
        size = first;
        EXPECT_EQ(table.back(), 0);
        // Skipping the four letters of "text" leaves the ending with its dot, so "text.eng" leads
        // to "textsim.eng".
        const std::string sim = testsupport::readFile(dir.file(std::string("gamedata/art/textsim") + (name + 4)));
        // An in-race table starts with four-byte offsets, so 56 bytes is what fourteen of them
        // take before any string.
        EXPECT_GT(sim.size(), 14u * 4);
    }
}

// Runs a test between the start of the raster layer and the release of its memory. The temporary
// folder is a member, so it exists before SetUp and is removed after TearDown has run.
class ScreenArt : public ::testing::Test {
protected:
    void SetUp() override { startrasterlayer(640, 480, 16); }
    void TearDown() override { releasememory(); }
    testsupport::TempDir dir;
};

// Writes the files and reads them back through the loader and the lookup by tag, so a fault in the
// file layout shows as well as a missing shape. A null result ends the test at once where the
// shape is read afterwards.
TEST_F(ScreenArt, TheTitleMouseAndMainFilesHoldTheShapesTheScreensDraw) {
    std::string error;
    ASSERT_TRUE(writers::writeDemoScreenArt(dir.path(), writers::kDejaVuFolder, error)) << error;
    const std::string screens = dir.path() + "/fedata/pc/screens/";
    ShapeFile *title = loadshapes((screens + "title.qfs").c_str(), 0);
    ASSERT_NE(title, nullptr);
    const ShapeHeader *back = lookupshape(title, "back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 640);
    EXPECT_EQ(back->height, 480);
    for (const char *tag : {"engl", "germ", "fren", "span", "itly", "swed"}) {
        SCOPED_TRACE(tag);
        const ShapeHeader *overlay = lookupshape(title, tag);
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(shapeformat(overlay), kShape8888);
        // The overlay's left edge plus its width must not pass the right edge of the 640-pixel
        // screen.
        EXPECT_LE(shapeposx(overlay) + overlay->width, 640);
    }
    ShapeFile *mouse = loadshapes((screens + "mouse.fsh").c_str(), 0);
    ASSERT_NE(mouse, nullptr);
    const ShapeHeader *pointer = lookupshape(mouse, "ptr0");
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->width, 32);
    EXPECT_NE(lookupshape(mouse, "dbar"), nullptr);
    EXPECT_NE(lookupshape(mouse, "dlog"), nullptr);
    ShapeFile *main = loadshapes((screens + "main.qfs").c_str(), 0);
    ASSERT_NE(main, nullptr);
    // A tag has four characters, so the shortest name is filled up with a space: "dot " and not
    // "dot".
    for (const char *tag :
         {"blk4", "blk6", "side", "logo", "gren", "redd", "yell", "blue", "nedb", "neds", "spdb", "spds", "forb",
          "fors", "bspb", "bsps", "bndb", "bnds", "bfrb", "bfrs", "bsld", "tsld", "uppd", "dwnd", "memc", "sful",
          "sthr", "shlf", "sqrt", "laud", "raud", "laul", "raul", "audi", "abar", "cali", "ctab", "dot "}) {
        SCOPED_TRACE(tag);
        EXPECT_NE(lookupshape(main, tag), nullptr);
    }
    // The panels are whole screens, drawn first in every frame.
    EXPECT_EQ(lookupshape(main, "blk4")->width, 640);
    // The picker's panel slides from its own place by the offset.
    const ShapeHeader *panel = lookupshape(main, "bsld");
    EXPECT_EQ(shapeposx(panel), 450);
    EXPECT_EQ(panel->xcentre, -450);
    // The pointer's tip is its hot spot, seven pixels in.
    uint8_t tip[4], beside[4];
    // The pixels follow the header directly, four bytes each, in rows of 32. Row 2, column 7 is
    // therefore at byte 4 * 71 = 284, and column 1 of the same row at 260.
    std::memcpy(tip, reinterpret_cast<const uint8_t *>(pointer + 1) + 4 * (2 * 32 + 7), 4);
    std::memcpy(beside, reinterpret_cast<const uint8_t *>(pointer + 1) + 4 * (2 * 32 + 1), 4);
    EXPECT_EQ(tip[3], 255);
    EXPECT_EQ(beside[3], 0);
    // The shapes found above point into these files, so the files are freed after the last check.
    // A failed ASSERT leaves before this point, and TearDown still runs.
    freemem(title);
    freemem(mouse);
    freemem(main);
}

}  // namespace
