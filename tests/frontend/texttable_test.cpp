// The per-language text tables: read only inside their file, and the demo
// tables of all six languages holding the same ids in the same places.
#include "tests/frontend/frontfixture.h"

#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void entry(Bytes &b, uint8_t font, uint8_t colour, uint8_t highlight, uint8_t justify, int16_t x, int16_t y,
           uint32_t offset) {
    const uint8_t e[12] = {font,
                           colour,
                           highlight,
                           justify,
                           uint8_t(x),
                           uint8_t(uint16_t(x) >> 8),
                           uint8_t(y),
                           uint8_t(uint16_t(y) >> 8),
                           uint8_t(offset),
                           uint8_t(offset >> 8),
                           uint8_t(offset >> 16),
                           uint8_t(offset >> 24)};
    b.insert(b.end(), e, e + 12);
}

void text(Bytes &b, const char *s) { b.insert(b.end(), s, s + std::strlen(s) + 1); }

class TextTable : public FrontEnd {};

TEST_F(TextTable, AnIdBeyondTheTableGivesAnEmptyTextAndZeroFields) {
    Bytes t;
    entry(t, 18, 2, 4, 3, 60, 120, 36);
    entry(t, 16, 5, 5, 4, -20, 300, 39);
    entry(t, 13, 1, 1, 0, 0, 0, 36);  // shares the first string
    text(t, "Go");
    text(t, "Stop");
    Text_Use(t.data(), int32_t(t.size()));
    EXPECT_EQ(Text_Count(), 3);
    EXPECT_STREQ(Text_Get(0), "Go");
    EXPECT_STREQ(Text_Get(1), "Stop");
    EXPECT_STREQ(Text_Get(2), "Go");
    EXPECT_EQ(Text_GetFont(1), 16);
    EXPECT_EQ(Text_GetColour(1), 5);
    EXPECT_EQ(Text_GetJustify(1), 4);
    EXPECT_EQ(Text_GetX(1), -20);
    EXPECT_EQ(Text_GetY(1), 300);
    for (int32_t id : {3, 4, 1000, -1}) {
        SCOPED_TRACE(id);
        EXPECT_STREQ(Text_Get(id), "");
        EXPECT_EQ(Text_GetFont(id), 0);
        EXPECT_EQ(Text_GetX(id), 0);
    }
}

TEST_F(TextTable, StringsOutsideTheFileOrItsTableAreEmpty) {
    Bytes t;
    entry(t, 18, 2, 4, 0, 0, 0, 36);
    entry(t, 18, 2, 4, 0, 0, 0, 4);  // points into the entries
    entry(t, 18, 2, 4, 0, 0, 0, 5000);  // past the end
    text(t, "A");
    text(t, "B");
    Text_Use(t.data(), int32_t(t.size()));
    EXPECT_EQ(Text_Count(), 3);
    EXPECT_STREQ(Text_Get(0), "A");
    EXPECT_STREQ(Text_Get(1), "");
    EXPECT_STREQ(Text_Get(2), "");
    EXPECT_STREQ(Text_Get(3), "");
    // The last string is not terminated inside the file.
    Bytes u;
    entry(u, 18, 2, 4, 0, 0, 0, 24);
    entry(u, 18, 2, 4, 0, 0, 0, 26);
    text(u, "A");
    u.push_back('B');
    Text_Use(u.data(), int32_t(u.size()));
    EXPECT_EQ(Text_Count(), 2);
    EXPECT_STREQ(Text_Get(1), "");
    // A file shorter than one entry holds nothing.
    Text_Use(u.data(), 11);
    EXPECT_EQ(Text_Count(), 0);
    EXPECT_STREQ(Text_Get(0), "");
}

TEST_F(TextTable, EveryLanguageLoadsWithTheSameIdsInTheSamePlaces) {
    testsupport::ScopedCwd cwd(frontfixture::dataFolder());
    Text_Load(kLanguageEnglish);
    const int32_t count = Text_Count();
    ASSERT_GT(count, 900);
    struct Entry {
        int32_t font, colour, highlight, justify, x, y;
        bool empty;
        bool operator==(const Entry &) const = default;
    };
    auto entries = [count] {
        std::vector<Entry> all;
        for (int32_t id = 0; id < count; ++id)
            all.push_back({Text_GetFont(id), Text_GetColour(id), Text_GetHighlight(id), Text_GetJustify(id),
                           Text_GetX(id), Text_GetY(id), *Text_Get(id) == 0});
        return all;
    };
    const std::vector<Entry> english = entries();
    for (int32_t language = 1; language < kLanguageCount; ++language) {
        SCOPED_TRACE(kLanguageTextFiles[language]);
        Text_Load(language);
        EXPECT_EQ(Text_Count(), count);
        EXPECT_EQ(entries(), english);
    }
    Text_Load(kLanguageItalian);
    Text_Load(6);  // no such language: the table stays
    EXPECT_EQ(Text_Count(), count);
    EXPECT_STREQ(Text_Get(762), "S\xEC");
}

// The ids the menus, dialogs, results and credits use.
std::vector<int32_t> usedIds() {
    std::vector<int32_t> ids;
    auto range = [&ids](int32_t a, int32_t b) {
        for (int32_t i = a; i <= b; ++i)
            ids.push_back(i);
    };
    range(0, 39);  // main menu, race settings, their values, modem link
    ids.push_back(47);
    range(49, 84);  // network game, track, track names, laps, car menus
    range(94, 137);  // gearbox, cars, opponents, classes, options, units
    for (int32_t id : {86, 141, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 154, 155, 156, 157, 365})
        ids.push_back(id);
    range(158, 164);  // track information
    range(167, 178);  // track records
    range(180, 189);  // top-ten places
    range(191, 209);  // race history, tuning headings
    range(211, 221);
    range(223, 253);  // car information, audio
    range(256, 306);  // music, keys, key names
    range(308, 325);
    range(328, 331);
    range(338, 345);
    range(347, 348);
    range(350, 354);
    for (int32_t id : {356, 358, 359, 361, 362, 363, 368, 372, 373})
        ids.push_back(id);
    range(376, 635);  // saved files, showroom pages
    for (int32_t id : {639, 640, 641, 642, 643, 648, 673, 675, 677, 693, 696})
        ids.push_back(id);
    range(649, 660);  // places
    range(684, 691);
    range(704, 709);
    range(717, 721);
    range(731, 735);
    range(737, 743);
    range(745, 749);
    range(751, 777);
    for (int32_t id : {780, 781, 783, 785, 786, 845, 846})
        ids.push_back(id);
    range(787, 844);  // car histories
    ids.push_back(862);  // the credits begin
    return ids;
}

TEST_F(TextTable, EveryUsedIdHasATextInEveryLanguage) {
    testsupport::ScopedCwd cwd(frontfixture::dataFolder());
    // Ids that are empty on purpose.
    const std::set<int32_t> empty = {346};
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(kLanguageTextFiles[language]);
        Text_Load(language);
        for (int32_t id : usedIds())
            EXPECT_EQ(*Text_Get(id) == 0, empty.count(id) == 1) << "id " << id;
    }
}

TEST_F(TextTable, PlacedTextsFitTheScreenAndLabelsTheirPanel) {
    testsupport::ScopedCwd cwd(frontfixture::dataFolder());
    Fe_LoadFonts();
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(kLanguageTextFiles[language]);
        Text_Load(language);
        for (int32_t id = 0; id < 862; ++id) {
            const int32_t x = Text_GetX(id), justify = Text_GetJustify(id);
            if (x == 0 && Text_GetY(id) == 0)
                continue;  // placed by its screen
            Fe_SelectFont(Text_GetFont(id));
            const int32_t width = textwidth(Text_Get(id));
            const int32_t left = justify == 1 || justify == 4   ? x - width
                                 : justify == 2 || justify == 5 ? x - width / 2
                                                                : x;
            EXPECT_GE(left, 4) << "id " << id << " " << Text_Get(id);
            EXPECT_LE(left + width, 636) << "id " << id << " " << Text_Get(id);
            // Option labels end at their X inside the panel that starts at 16.
            if (justify == 4 && Text_GetFont(id) == 18) {
                EXPECT_GE(left, 24) << "id " << id << " " << Text_Get(id);
            }
        }
    }
}

}  // namespace
