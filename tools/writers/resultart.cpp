// The results and track screens' art.
#include "resultart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bytebuffer.h"
#include "screenart.h"
#include "texttable.h"

namespace writers {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kLanguages = 6;
// The letters follow the column order of the language tables below: English, German, French,
// Spanish, Italian, Swedish. They begin the shape names, so a new language needs a letter here and
// a column in each table. The array has one place more for the closing zero.
constexpr char kLetters[kLanguages + 1] = "egfsiw";

ShapeEntrySpec placed(const std::string &name, ShapeBlock shape, int32_t x, int32_t y) {
    ShapeEntrySpec e;
    e.name = name;
    e.shape = std::move(shape);
    // Set after the move, which would otherwise overwrite it with the position the shape came
    // with.
    e.shape.position = shapePosition(x, y);
    return e;
}

// A line of text with a dark outline, cut to its width.
ShapeBlock label(const TextFace &face, const std::string &text, uint32_t colour) {
    // Four pixels of margin on each side hold the outline, which reaches two pixels out. The extra
    // half of the ascent leaves room for letters that hang below the line.
    const int32_t w = face.width(text) + 8, h = face.ascent() * 3 / 2 + 8;
    Canvas c(w, h);
    // The outline is 24 copies of the text, shifted by up to two pixels each way. The coloured
    // text has to come last, or the copies would darken it.
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            if (dx || dy)
                face.draw(c, text, 4 + dx, 4 + dy, 0xC0000000);
    face.draw(c, text, 4, 4, colour);
    return shape8888(c);
}

// The Latin-1 titles of the post-race pages by language.
const char *const kTitles[6][kLanguages] = {
    {"Race results", "Rennergebnis", "R\xE9sultats", "Resultados", "Risultati", "Resultat"},
    {"Lap times", "Rundenzeiten", "Temps au tour", "Tiempos por vuelta", "Tempi sul giro", "Varvtider"},
    {"Standings", "Zwischenstand", "Classement", "Clasificaci\xF3n", "Classifica", "St\xE4llning"},
    {"Final standings", "Endstand", "Classement final", "Clasificaci\xF3n final", "Classifica finale",
     "Slutst\xE4llning"},
    {"Knockout final", "K.-o.-Finale", "Finale", "Final", "Finale", "Final"},
    {"Knockout", "K.-o.-Runde", "\xC9limination", "Eliminatoria", "Eliminazione", "Utslagning"},
};
// The split literals are needed: a \x escape takes in all hex digits that follow, so the "c" after
// \xFC and the "E" after \xA1 would become part of the number. The same goes for the "f" after
// \xED in kTrackNames.
const char *const kCongratulations[kLanguages] = {"Congratulations!",
                                                  "Gl\xFC"
                                                  "ckwunsch!",
                                                  "F\xE9licitations !",
                                                  "\xA1"
                                                  "Enhorabuena!",
                                                  "Complimenti!",
                                                  "Grattis!"};

// A trophy for the results pages' picture.
ShapeBlock trophy() {
    Canvas c(128, 128);
    const uint32_t gold = 0xFFF4CC28, dark = 0xFFB08010;
    // Points are given as a flat list of x, y pairs. The parts overlap or touch so that no gap
    // shows: the bowl ends at y = 78, the stem runs from 76 to 98, the foot from 96 to 110 and the
    // base from there.
    c.polygon({30, 18, 98, 18, 90, 62, 64, 78, 38, 62}, gold);
    c.ring(26, 36, 14, 5, dark);
    c.ring(102, 36, 14, 5, dark);
    c.fill(58, 76, 12, 22, dark);
    c.roundRect(38, 96, 52, 14, 3, gold);
    c.fill(34, 110, 60, 8, dark);
    return shape565(c);
}

// A track's outline: a closed loop whose shape the slot varies.
void drawCircuit(Canvas &c, int32_t slot, double cx, double cy, double r, double thickness, uint32_t colour) {
    const int32_t steps = 180;
    // The number of lobes must be whole, or the curve would not meet itself after a full turn.
    // Slot 5 gives a wobble of 0.16 and four lobes.
    const double wobble = 0.12 + 0.04 * (slot % 4), lobes = 2 + slot % 3;
    double lastX = 0, lastY = 0;
    // k runs up to and including steps: the last segment leads back to angle 0 and closes the
    // loop.
    for (int32_t k = 0; k <= steps; ++k) {
        const double a = 2 * kPi * k / steps;
        const double rr = r * (1 + wobble * std::sin(lobes * a + slot));
        const double x = cx + rr * std::cos(a) * 1.3, y = cy + rr * std::sin(a) * 0.8;
        if (k > 0)
            c.line(lastX, lastY, x, y, thickness, colour);
        lastX = x;
        lastY = y;
    }
}

// These tables are indexed by track slot and must keep the same order, which is also that of
// TrackTags in recordtemplate.cpp. The two tag lists differ in slot 2, "last" against "lrt", so
// one can't stand in for the other.
constexpr const char *kRecordTags[8] = {"oval", "oz", "last", "nort", "pac", "med", "myst", "mono"};
constexpr const char *kInfoTags[8] = {"oval", "oz", "lrt", "nort", "pac", "med", "myst", "mono"};
constexpr uint32_t kTrackColours[8] = {0xFF40C0F0, 0xFFF08A3C, 0xFF60E080, 0xFFE0E0F0,
                                       0xFF4080F0, 0xFFF4CC28, 0xFFB080E0, 0xFFF05040};
// The tracks' names by language (Latin-1).
const char *const kTrackNames[8][kLanguages] = {
    {"Lakeside Park", "Lakeside Park", "Lakeside Park", "Lakeside Park", "Lakeside Park", "Lakeside Park"},
    {"Outback Run", "Outback Run", "Outback Run", "Outback Run", "Outback Run", "Outback Run"},
    {"Lost Ridge", "Lost Ridge", "Lost Ridge", "Lost Ridge", "Lost Ridge", "Lost Ridge"},
    {"Northern Pass", "Nordpass", "Col du Nord", "Paso del Norte", "Passo del Nord", "Norra passet"},
    {"Pacific Coast", "Pazifikk\xFCste", "C\xF4te Pacifique",
     "Costa del Pac\xED"
     "fico",
     "Costa del Pacifico", "Stillahavskusten"},
    {"Riviera", "Riviera", "Riviera", "Riviera", "Riviera", "Riviera"},
    {"Misty Highlands", "Nebelhochland", "Hautes Terres", "Tierras Altas", "Alture nebbiose", "Dimmiga h\xF6gland"},
    {"Monolith Raceway", "Monolith Raceway", "Monolith Raceway", "Monolith Raceway", "Monolith Raceway",
     "Monolith Raceway"},
};
constexpr const char *kLanguageTags[kLanguages] = {"engl", "germ", "fren", "span", "itly", "swed"};

bool writeRecordPicture(const std::string &folder, int32_t slot) {
    Canvas c(128, 100);
    drawCircuit(c, slot, 64, 50, 30, 6, kTrackColours[slot]);
    // 39 is the radius 30 times the horizontal stretch of 1.3: the point at angle 0 before the
    // wobble.
    c.disc(64 + 39, 50, 5, 0xFFFFFFFF);
    const std::vector<ShapeEntrySpec> shapes = {placed("rec6", shape565(c), 0, 0)};
    return saveBytes(folder + "/" + kRecordTags[slot] + "rec.qfs", writeShapeFilePacked(shapes, 0x10));
}

bool writeInfoPage(const std::string &folder, int32_t slot, const TextFace &face) {
    Canvas back(640, 480, 0xFF000000);
    back.gradient(0, 0, 640, 480, 0xFF182438, 0xFF06080E);
    // The wide dark line goes first and leaves a border of four pixels on both sides of the
    // coloured one. At the largest wobble the loop reaches down to about y = 306, just clear of
    // the panel at 310.
    drawCircuit(back, slot, 330, 190, 110, 14, 0xFF303C54);
    drawCircuit(back, slot, 330, 190, 110, 6, kTrackColours[slot]);
    Canvas panel(640, 170);
    panel.fill(0, 0, 640, 170, 0xC0101626);
    panel.fill(0, 0, 640, 3, 0xFFF08A3C);
    // The background is opaque and can go as 565; the panel needs 8888 to keep its translucency.
    // Placed at 310 with a height of 170, it ends at the bottom of the 480-line page.
    std::vector<ShapeEntrySpec> shapes = {placed("back", shape565(back), 0, 0),
                                          placed("sldr", shape8888(panel), 0, 310)};
    for (int32_t l = 0; l < kLanguages; ++l)
        shapes.push_back(placed(kLanguageTags[l], label(face, kTrackNames[slot][l], 0xFFFFFFFF), 36, 40));
    // The Italian name goes in twice, as "itly" from the table and as "ital" here, with the same
    // picture and place. The 4 is the Italian column of kTrackNames.
    shapes.push_back(placed("ital", label(face, kTrackNames[slot][4], 0xFFFFFFFF), 36, 40));
    return saveBytes(folder + "/" + kInfoTags[slot] + "info.qfs", writeShapeFilePacked(shapes, 0x10));
}

// An arrow button, pointing left or right.
ShapeBlock arrow(bool right, uint32_t colour) {
    Canvas c(24, 24);
    c.roundRect(0, 0, 24, 24, 5, 0xC0101626);
    // The left arrow is the right one mirrored in the 24-pixel width: x = 7 becomes 17 and 19
    // becomes 5.
    c.polygon(right ? std::vector<double>{7, 4, 19, 12, 7, 20} : std::vector<double>{17, 4, 5, 12, 17, 20}, colour);
    return shape8888(c);
}

// The arrows that step the compared car: race results beside the second
// column's name, lap results beside the lap table.
void addArrows(std::vector<ShapeEntrySpec> &post) {
    struct Arrow {
        const char *normal, *selected;
        bool right;
        int32_t x, y;
    } const arrows[] = {{"bwlf", "bylf", false, 306, 104},
                        {"bwrt", "byrt", true, 600, 104},
                        {"twlf", "tylf", false, 326, 60},
                        {"twrt", "tyrt", true, 600, 60}};
    for (const Arrow &a : arrows) {
        // Both states share one position and size, so changing between them only changes the
        // colour.
        post.push_back(placed(a.normal, arrow(a.right, 0xFFC8D0E0), a.x, a.y));
        post.push_back(placed(a.selected, arrow(a.right, 0xFFF4CC28), a.x, a.y));
    }
}

// The race and lap results' finish badge in the page's lower right corner:
// a chequered flag and the language's word for the finish.
// (Latin-1; \351 is an e with an acute accent.)
const char *const kFinishWords[kLanguages] = {"Finish", "Ziel", "Arriv\351e", "Meta", "Arrivo", "M\xE5l"};
ShapeBlock finishBadge(const TextFace &small, const std::string &word) {
    // The flag and its pole take x = 6 to 38, the word starts at 46, and 12 pixels stay free after
    // it. The badge thus grows with the word of the language.
    const int32_t w = 46 + small.width(word) + 12, h = 40;
    Canvas c(w, h);
    c.roundRect(0, 0, w, h, 6, 0xC0101626);
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t col = 0; col < 5; ++col)
            c.fill(8 + 6 * col, 8 + 6 * row, 6, 6, (row + col) % 2 ? 0xFF101010 : 0xFFF8F8F8);
    c.fill(6, 8, 2, 28, 0xFFC8D0E0);
    small.draw(c, word, 46, 11, 0xFFF4CC28);
    return shape8888(c);
}

// The victory page's plate of a winning car: a chrome plate with a
// chequered band and the car's name engraved.
ShapeBlock victoryPlate(const TextFace &face, const std::string &carName) {
    const int32_t w = 300, h = 84;
    Canvas c(w, h);
    c.roundRect(0, 0, w, h, 10, 0xFF404852);
    c.roundRect(3, 3, w - 6, h - 6, 8, 0xFFC8D0DA);
    c.gradient(6, 6, w - 12, 30, 0xFFF2F6FA, 0xFFA8B0BA);
    // Only whole squares are drawn: (300 - 24) / 8 gives 34, from x = 12 to 284.
    for (int32_t k = 0; k < (w - 24) / 8; ++k)
        for (int32_t row = 0; row < 2; ++row)
            c.fill(12 + 8 * k, 10 + 8 * row, 8, 8, (k + row) % 2 ? 0xFF101010 : 0xFFF8F8F8);
    // Limiting the width keeps the start of a long name on the plate: one of 200 pixels starts at
    // x = 50, one wider than 280 at x = 10.
    const int32_t textW = std::min(face.width(carName), w - 20);
    face.draw(c, carName, (w - textW) / 2, 34, 0xFF182030);
    return shape8888(c);
}

constexpr int32_t kVictoryCars = 15;
// The id of the first car's name; the others follow in car order, so text 98 is the name of car 2
// and ends up on plate "vc02".
constexpr int32_t kTextCarNames = 96;

// The English car names of the text table, by car id.
bool carNames(std::vector<std::string> &names, std::string &error) {
    TextSource texts;
    if (!readFrontEndTexts(texts, error))
        return false;
    // Every car gets an empty name first, so an id the table lacks leaves a plate without a name
    // and not an index out of range.
    names.assign(kVictoryCars, std::string());
    for (const TextSourceEntry &e : texts.entries)
        if (e.id >= kTextCarNames && e.id < kTextCarNames + kVictoryCars)
            names[size_t(e.id - kTextCarNames)] = e.texts[0];
    return true;
}

}  // namespace

// Appends to both lists and keeps what they hold. When it returns false, entries made before the
// failure remain in them, so the caller should not go on to write the lists.
bool addPostRaceArt(std::vector<ShapeEntrySpec> &post, std::vector<ShapeEntrySpec> &victory,
                    const std::string &faceFolder, std::string &error) {
    TextFace face;
    if (!face.open(faceFolder + "/DejaVuSans-Bold.ttf", 30, error))
        return false;
    for (int32_t page = 0; page < 6; ++page)
        for (int32_t l = 0; l < kLanguages; ++l) {
            // Shape names here have four characters, so the letter and page digit are padded with
            // two spaces: "g3  " is the German title of row 2, "Zwischenstand".
            const std::string tag = std::string(1, kLetters[l]) + char('1' + page) + "  ";
            post.push_back(placed(tag, label(face, kTitles[page][l], 0xFFF4CC28), 30, 34));
        }
    TextFace small;
    if (!small.open(faceFolder + "/DejaVuSans-Bold.ttf", 16, error))
        return false;
    for (int32_t l = 0; l < kLanguages; ++l)
        post.push_back(placed(std::string(1, kLetters[l]) + "meg", finishBadge(small, kFinishWords[l]), 500, 386));
    post.push_back(placed("omg6", trophy(), 0, 0));
    addArrows(post);
    // The car picture takes the page's left half; the words and the plate
    // stand to its right.
    for (int32_t l = 0; l < kLanguages; ++l)
        victory.push_back(
            placed(std::string(1, kLetters[l]) + "con", label(face, kCongratulations[l], 0xFFF4CC28), 300, 120));
    std::vector<std::string> names;
    if (!carNames(names, error))
        return false;
    for (int32_t id = 0; id < kVictoryCars; ++id) {
        // Room for four characters and the closing zero. Ids 0 to 14 fit the two digits; from 100
        // on snprintf would cut the name short.
        char tag[5];
        std::snprintf(tag, sizeof tag, "vc%02d", int(id));
        victory.push_back(placed(tag, victoryPlate(face, names[size_t(id)]), 310, 200));
    }
    return true;
}

bool writeTrackPictures(const std::string &screensFolder, const std::string &faceFolder, std::string &error) {
    TextFace face;
    if (!face.open(faceFolder + "/DejaVuSans-Bold.ttf", 36, error))
        return false;
    // Two files are written per track, and the first failure ends the loop; pictures already
    // written stay in the folder.
    for (int32_t slot = 0; slot < 8; ++slot)
        if (!writeRecordPicture(screensFolder, slot) || !writeInfoPage(screensFolder, slot, face)) {
            error = "cannot write the track pictures in " + screensFolder;
            return false;
        }
    return true;
}

}  // namespace writers
