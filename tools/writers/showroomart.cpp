// The car showroom's pictures and narration.
#include "showroomart.h"

#include <cstdio>
#include <filesystem>

#include "bytebuffer.h"
#include "frontend/frontend.h"
#include "parallel.h"
#include "screenart.h"
#include "shapewriter.h"
#include "texttable.h"

namespace writers {

namespace {

// Sizes kPaint and bounds the car loops, so a new slot needs a paint colour as well.
constexpr int kCars = 12;
constexpr const char *kVoices[] = {"en", "de", "fr", "es", "it", "sv"};
// Five names against six voices: history pages are drawn for languages 0 to 4, while narration
// accepts 0 to 5.
constexpr const char *kLanguagePictures[] = {"engl", "germ", "fren", "span", "itly"};

constexpr uint32_t kPaint[kCars] = {0xFFD02828, 0xFF2850D0, 0xFFF4CC28, 0xFF28A048, 0xFFE07020, 0xFF8030C0,
                                    0xFFE0E0E0, 0xFF303030, 0xFF20B0C0, 0xFFC02080, 0xFF906030, 0xFF60A0F0};

// The first slot of each group of cars that share a history page.
bool firstOfHistory(int car) { return car == 0 || Showroom_NarrationIndex(car) != Showroom_NarrationIndex(car - 1); }

// Latin-1 to UTF-8, with the characters a shell quote would act on left out.
std::string speakable(const std::string &latin1) {
    std::string out;
    for (unsigned char c : latin1) {
        if (c == '"' || c == '$' || c == '`' || c == '\\')
            continue;
        if (c < 0x80) {
            out += char(c);
        } else {
            // Codes from 0x80 up become two UTF-8 bytes: 0xE9 goes out as 0xC3 0xA9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

const TextSource &frontEndTexts() {
    // Parsed once, on first use, and kept for the life of the program. A read error is printed but
    // does not stop the narration; ids that were not loaded then yield empty text.
    static const TextSource source = [] {
        TextSource parsed;
        std::string error;
        if (!readFrontEndTexts(parsed, error))
            std::fprintf(stderr, "showroom narration: %s\n", error.c_str());
        return parsed;
    }();
    return source;
}

// Takes the first entry with the id and gives an empty string when there is none. The language
// indexes the entry's texts unchecked, so it must be in range.
std::string textOf(int id, int language) {
    for (const TextSourceEntry &e : frontEndTexts().entries)
        if (e.id == id)
            return speakable(e.texts[size_t(language)]);
    return "";
}

// A car in its slot's paint, seen from the side, scaled about (x, y) and
// facing left when mirrored.
void sideView(Canvas &c, int car, double x, double y, double scale, bool mirrored) {
    // The car is modelled 400 units long from its x, which is the left end normally and the right
    // end when mirrored: x = 540 at scale 1 covers 540 down to 140.
    const auto X = [&](double dx) { return mirrored ? x - dx * scale : x + dx * scale; };
    const auto Y = [&](double dy) { return y + dy * scale; };
    c.polygon({X(0), Y(60), X(40), Y(20), X(150), Y(0), X(280), Y(20), X(380), Y(40), X(400), Y(80), X(0), Y(80)},
              kPaint[car]);
    // Drawn after the body so that the window lies over the paint; the wheels follow for the same
    // reason.
    c.polygon({X(120), Y(8), X(260), Y(22), X(220), Y(40), X(100), Y(40)}, 0xFF182030);
    for (double wx : {80.0, 320.0}) {
        c.disc(X(wx), Y(82), 34 * scale, 0xFF101010);
        c.disc(X(wx), Y(82), 16 * scale, 0xFF9098A8);
    }
}

// The car from the front (rear when lit red), centred on x.
void endView(Canvas &c, int car, double x, double y, double scale, bool rear) {
    const auto X = [&](double dx) { return x + dx * scale; };
    const auto Y = [&](double dy) { return y + dy * scale; };
    c.polygon({X(-150), Y(90), X(-140), Y(30), X(-80), Y(0), X(80), Y(0), X(140), Y(30), X(150), Y(90)}, kPaint[car]);
    c.polygon({X(-70), Y(6), X(70), Y(6), X(110), Y(34), X(-110), Y(34)}, 0xFF182030);
    // The lamp colour is all that tells the rear view from the front.
    const uint32_t lamp = rear ? 0xFFE02020 : 0xFFF0F0C8;
    c.fill(int32_t(X(-135)), int32_t(Y(44)), int32_t(40 * scale), int32_t(14 * scale), lamp);
    c.fill(int32_t(X(95)), int32_t(Y(44)), int32_t(40 * scale), int32_t(14 * scale), lamp);
    c.fill(int32_t(X(-150)), int32_t(Y(90)), int32_t(40 * scale), int32_t(26 * scale), 0xFF101010);
    c.fill(int32_t(X(110)), int32_t(Y(90)), int32_t(40 * scale), int32_t(26 * scale), 0xFF101010);
}

// Picture n of a car: four backdrops, each with two poses.
Canvas galleryPicture(int car, int n) {
    static constexpr uint32_t kSkies[4][2] = {{0xFF3060A0, 0xFF90B8E0},
                                              {0xFF202024, 0xFF505058},
                                              {0xFF402050, 0xFFE08040},
                                              {0xFF04040C, 0xFF18203C}};
    static constexpr uint32_t kGrounds[4][2] = {{0xFF3A6A30, 0xFF203E1A},
                                                {0xFF686870, 0xFF383840},
                                                {0xFF504030, 0xFF281C14},
                                                {0xFF202028, 0xFF0C0C10}};
    // Pictures 0 and 1 share the first backdrop, 2 and 3 the second, and so on; picture 8 would
    // wrap round to the first.
    const int backdrop = n / 2 % 4;
    Canvas c(640, 480, 0xFF000000);
    c.gradient(0, 0, 640, 300, kSkies[backdrop][0], kSkies[backdrop][1]);
    c.gradient(0, 300, 640, 180, kGrounds[backdrop][0], kGrounds[backdrop][1]);
    if (backdrop == 3)
        for (int k = 0; k < 40; ++k)
            c.disc((k * 97 + car * 31) % 640, (k * 53) % 260, 1.5, 0xFFE0E0F0);
    switch (n) {
    case 0: sideView(c, car, 120, 250, 1.0, false); break;
    case 1: endView(c, car, 320, 230, 1.4, false); break;
    case 2: sideView(c, car, 540, 270, 1.0, true); break;
    case 3: endView(c, car, 320, 250, 1.2, true); break;
    case 4: sideView(c, car, -60, 180, 1.7, false); break;
    case 5: sideView(c, car, 220, 300, 0.6, false); break;
    case 6: endView(c, car, 200, 260, 0.9, false); break;
    // Picture 7 and any higher number end here, so further pictures repeat this pose and only the
    // backdrop changes.
    default: sideView(c, car, 600, 240, 1.3, true); break;
    }
    return c;
}

// The small side view drawn into the front end's 128 x 128 picture.
Canvas carThumbnail(int car) {
    Canvas c(112, 64, 0x00000000);
    // At scale 0.27 the body spans 108 pixels, from 2 to 110, and the wheels end near y = 45, so
    // the whole car fits the canvas.
    sideView(c, car, 2, 14, 0.27, false);
    return c;
}

// The information page: a dark showroom with a spot on the floor; the
// panels sit behind the labels and values.
Canvas infoBackground(int car) {
    Canvas c(640, 480, 0xFF000000);
    c.gradient(0, 0, 640, 480, 0xFF101018, 0xFF2A2A34);
    c.disc(140, 330, 120, 0x30FFFFFF);
    c.fill(0, 60, 640, 3, kPaint[car]);
    return c;
}

ShapeEntrySpec pagePanel(const char *tag, uint32_t tint) {
    // Starts fully transparent so that the corners outside the rounded rectangle keep zero alpha
    // in the 8-8-8-8 shape.
    Canvas panel(400, 230, 0);
    panel.roundRect(0, 0, panel.width, panel.height, 12, 0xA0101018);
    panel.fill(0, 0, panel.width, 4, tint);
    ShapeEntrySpec e{tag, shape8888(panel), {}};
    e.shape.position = shapePosition(200, 100);
    return e;
}

// A maker's history page for a language: paper with a coloured band.
Canvas historyPage(int group, int language) {
    static constexpr uint32_t kBands[] = {0xFF9A2020, 0xFF204A9A, 0xFF2A7A2A, 0xFF9A7A20, 0xFF6A2A8A};
    Canvas c(640, 480, 0xFF000000);
    c.gradient(0, 0, 640, 480, 0xFF2A2620, 0xFF12100C);
    c.fill(0, 150, 640, 2, kBands[language]);
    // The tab moves 8 pixels left per group and its colour steps on with it: group 3 in language 4
    // puts it at x = 576 with band colour 7 % 5 = 2. The language must be 0 to 4, as it also
    // indexes kBands directly above.
    c.fill(600 - 8 * group, 20, 20, 120, kBands[(language + group) % 5]);
    return c;
}

// Leaves error untouched on success, which lets the caller treat an empty string as no failure.
bool save(const std::filesystem::path &path, const std::vector<ShapeEntrySpec> &entries, std::string &error) {
    if (saveBytes(path.string(), writeShapeFilePacked(entries, 0x10)))
        return true;
    error = "cannot write " + path.string();
    return false;
}

}  // namespace

// Works in two stages: the names and texts of all clips are gathered one after another, then the
// speech is made in parallel. The result keeps the order of the gathered lines, with each car's
// information clip before its history clip.
std::vector<SpeechClip> showroomNarration(int language) {
    struct Line {
        std::string name, text, voice;
    };
    std::vector<Line> lines;
    for (int car = 0; car < kCars; ++car) {
        // The page's values have consecutive text ids, so the sentence is built by offset from the
        // first; g + 3 is left unspoken. Changing the order of the page's values changes what is
        // said.
        const int g = Showroom_PageFirstValue(1, car);
        // Holds at most three characters and the terminator. The buffer is reused for the history
        // clip, which works because each line copies the name into its own string.
        char name[4];
        Showroom_InfoClip(car, language, 0, name);
        lines.push_back({name,
                         textOf(g, language) + ". " + textOf(g + 1, language) + ", " + textOf(g + 2, language) + ". " +
                             textOf(g + 4, language) + ".",
                         kVoices[language]});
        if (firstOfHistory(car)) {
            Showroom_HistoryClip(car, name);
            lines.push_back({name,
                             textOf(Showroom_HistoryHeading(car), language) + ". " +
                                 textOf(Showroom_HistoryText(car, nullptr), language),
                             kVoices[language]});
        }
    }
    // The English metric clip of slot 7 names its top speed.
    if (language == 0) {
        char name[4];
        Showroom_InfoClip(7, 0, 1, name);
        lines.push_back({name,
                         textOf(Showroom_PageFirstValue(1, 7), 0) + ". " + textOf(Showroom_PageFirstValue(2, 7), 0),
                         kVoices[0]});
    }
    // Sized beforehand so that each job assigns only its own element and the vector never
    // reallocates while the jobs run.
    std::vector<SpeechClip> clips(lines.size());
    parallelFor(lines.size(), [&](size_t i) { clips[i] = {lines[i].name, spoken(lines[i].text, lines[i].voice)}; });
    return clips;
}

bool writeDemoShowroom(const std::string &root, std::string &error) {
    const std::filesystem::path screens = std::filesystem::path(root) / "fedata/pc/screens";
    std::error_code made;
    std::filesystem::create_directories(screens, made);
    // Each car's gallery pictures are drawn and packed side by side.
    std::vector<std::string> failures(kCars);
    parallelFor(kCars, [&](size_t i) {
        const int car = int(i);
        char name[32];
        std::string why;
        std::snprintf(name, sizeof name, "%s.qfs", Showroom_SlideTag(car));
        const std::vector<ShapeEntrySpec> info = {ShapeEntrySpec{"back", shape565(infoBackground(car)), {}},
                                                  pagePanel("gnrl", 0xFFE0C040), pagePanel("perf", 0xFFE06030),
                                                  pagePanel("mech", 0xFF40A0E0)};
        // A failure ends only this car's job; the other cars still write their files, and files
        // already written stay.
        if (!save(screens / name, info, why)) {
            failures[i] = why;
            return;
        }
        for (int n = 0; n < Showroom_PictureCount(car); ++n) {
            char stem[24];
            Showroom_PictureName(car, n, stem, sizeof stem);
            std::snprintf(name, sizeof name, "%s.qfs", stem);
            std::vector<ShapeEntrySpec> entries = {ShapeEntrySpec{"back", shape565(galleryPicture(car, n)), {}}};
            // Only a car's first picture carries the thumbnail, so it is stored once per car.
            if (n == 0)
                entries.push_back(ShapeEntrySpec{"car6", shape8888(carThumbnail(car)), {}});
            if (!save(screens / name, entries, why)) {
                failures[i] = why;
                return;
            }
        }
    });
    for (const std::string &why : failures)
        if (!why.empty()) {
            error = why;
            return false;
        }
    for (int car = 0; car < kCars; ++car) {
        // The test compares a slot only with the one before it, so cars sharing a page must sit in
        // neighbouring slots for the page to be written once.
        if (!firstOfHistory(car))
            continue;
        // All five languages go into one file, told apart by their shape names.
        std::vector<ShapeEntrySpec> pages;
        for (int language = 0; language < 5; ++language)
            pages.push_back(ShapeEntrySpec{kLanguagePictures[language],
                                           shape565(historyPage(Showroom_NarrationIndex(car), language)),
                                           {}});
        char name[32];
        std::snprintf(name, sizeof name, "%s.qfs", Showroom_HistoryTag(car));
        if (!save(screens / name, pages, error))
            return false;
    }
    return true;
}

}  // namespace writers
