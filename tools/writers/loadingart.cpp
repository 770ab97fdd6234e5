// The race's loading pictures and pause art.
#include "loadingart.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "bytebuffer.h"
#include "display/display.h"
#include "fontwriter.h"
#include "screenart.h"

namespace writers {

namespace {

// Both arrays and kPauseWords share one language order; a language inserted or moved in one must
// be changed in all three. Index 1 pairs "ger1" with "LADEN".
constexpr const char *kOverlayTags[] = {"eng1", "ger1", "fre1", "spa1", "ita1", "swe1"};
constexpr const char *kLoadingWords[] = {"LOADING", "LADEN", "CHARGEMENT", "CARGANDO", "CARICAMENTO", "LADDAR"};

// Pause-art words per language: resume, restart, music, effects volume,
// quit race, quit game, quit question, knockout question, yes, no, paused.
struct PauseWords {
    // Matched by index to the rowY and rowH tables in pausePage, so the order here decides which
    // rectangle a word lands in.
    const char *rows[6];
    const char *question, *knockout, *yes, *no, *paused;
};
const PauseWords kPauseWords[] = {
    {{"RESUME", "RESTART", "MUSIC", "EFFECTS", "QUIT RACE", "QUIT GAME"},
     "QUIT?",
     "LEAVE KNOCKOUT?",
     "YES",
     "NO",
     "PAUSED"},
    {{"WEITER", "NEUSTART", "MUSIK", "EFFEKTE", "RENNEN ENDE", "SPIEL ENDE"},
     "BEENDEN?",
     "K.O. VERLASSEN?",
     "JA",
     "NEIN",
     "PAUSE"},
    {{"REPRENDRE", "RECOMMENCER", "MUSIQUE", "EFFETS", "QUITTER", "FIN DU JEU"},
     "QUITTER?",
     "ABANDONNER?",
     "OUI",
     "NON",
     "PAUSE"},
    {{"SEGUIR", "REINICIAR", "MUSICA", "EFECTOS", "SALIR CARRERA", "SALIR JUEGO"},
     "SALIR?",
     "ABANDONAR?",
     "SI",
     "NO",
     "PAUSA"},
    {{"RIPRENDI", "RIPARTI", "MUSICA", "EFFETTI", "ESCI GARA", "ESCI GIOCO"},
     "USCIRE?",
     "ABBANDONARE?",
     "SI",
     "NO",
     "PAUSA"},
    {{"FORTSATT", "OMSTART", "MUSIK", "EFFEKTER", "AVSLUTA LOPP", "AVSLUTA SPEL"},
     "AVSLUTA?",
     "LAMNA UTSLAG?",
     "JA",
     "NEJ",
     "PAUS"},
};

// Fills the box, then centres the text in it by its width and the face's ascent. A word wider than
// the box gets a negative offset and starts left of x: 170 pixels of text in a box of 150 begin at
// x - 10.
void label(Canvas &c, const TextFace &face, const char *text, int32_t x, int32_t y, int32_t w, int32_t h,
           uint32_t back) {
    c.roundRect(x, y, w, h, 4, back);
    face.draw(c, text, x + (w - face.width(text)) / 2, y + (h - face.ascent()) / 2, 0xFFFFFFFF);
}

ShapeEntrySpec pausePage(const TextFace &face, int32_t language) {
    const PauseWords &w = kPauseWords[language];
    Canvas c(256, 256);
    const uint32_t row = 0xE0303850;
    // Indexed by word, not from top to bottom: QUIT RACE (index 4) sits at 49, between RESTART at
    // 25 and MUSIC at 73, and QUIT GAME is far below at 199.
    const int32_t rowY[6] = {0, 25, 73, 97, 49, 199};
    const int32_t rowW[6] = {155, 155, 155, 255, 155, 255};
    const int32_t rowH[6] = {24, 24, 24, 24, 24, 28};
    for (int32_t i = 0; i < 6; ++i)
        label(c, face, w.rows[i], 0, rowY[i], i == 3 ? 150 : rowW[i], rowH[i], row);
    label(c, face, w.question, 0, 120, 255, 27, 0xE0603030);
    label(c, face, w.knockout, 0, 147, 255, 27, 0xE0603030);
    label(c, face, w.yes, 163, 0, 93, 39, 0xE0306030);
    label(c, face, w.no, 163, 39, 93, 39, 0xE0603030);
    // A trough 170 wide with a dark slot inside it: the slot leaves 19 pixels at the left and
    // right (170 - 19 - 132) and 6 above and below. The slot must be drawn second, or the trough
    // would cover it.
    c.roundRect(0, 172, 170, 28, 5, 0xFF5A6A8C);
    c.roundRect(19, 178, 132, 16, 3, 0xFF06080C);
    c.gradient(209, 227, 38, 29, 0xFF2A3A5C, 0xFF101828);
    label(c, face, w.paused, 0, 229, 130, 27, 0xFFF08A3C);
    // Room for "paz", one digit and the terminator; language has to stay within 0..5, as it also
    // indexes kPauseWords.
    char name[8];
    std::snprintf(name, sizeof name, "paz%d", language);
    ShapeEntrySpec e;
    e.name = name;
    e.shape = shape8888(c);
    return e;
}

// The demo track at dusk: sky, hills, the road into the distance.
Canvas trackPicture() {
    Canvas c(640, 480, 0xFF000000);
    c.gradient(0, 0, 640, 260, 0xFF203A78, 0xFFE8A060);
    c.gradient(0, 260, 640, 220, 0xFF2E6A2A, 0xFF183A16);
    // The road narrows from 600 pixels at the bottom edge to 40 at the horizon, both centred on x
    // 320, which the lane dashes below share.
    c.polygon({300, 260, 340, 260, 620, 480, 20, 480}, 0xFF404048);
    for (int32_t k = 0; k < 10; ++k) {
        const double t0 = k / 10.0, t1 = (k + 0.5) / 10.0;
        // Squaring t crowds the dashes towards the horizon, which gives the perspective. Each dash
        // covers half of its tenth and leaves the rest as a gap: k = 0 runs from y 260 to 260.55,
        // k = 9 from 438.2 to 458.55. The half width grows the same way, as 2 + 16t pixels.
        const double y0 = 260 + 220 * t0 * t0, y1 = 260 + 220 * t1 * t1;
        c.polygon({318 - 2 * t0 * 8, y0, 322 + 2 * t0 * 8, y0, 322 + 2 * t1 * 8, y1, 318 - 2 * t1 * 8, y1}, 0xFFF0F0F0);
    }
    return c;
}

// A car seen from the side in its slot's colour.
Canvas carSlide(int32_t car) {
    static constexpr uint32_t kColours[] = {0xFFD02828, 0xFF2850D0, 0xFFF4CC28, 0xFF28A048, 0xFFE07020,
                                            0xFF8030C0, 0xFFE0E0E0, 0xFF303030, 0xFF20B0C0, 0xFFC02080,
                                            0xFF906030, 0xFF60A0F0, 0xFFB0B0B0, 0xFFF08A3C, 0xFF40E060};
    Canvas c(640, 480, 0xFF000000);
    c.gradient(0, 0, 640, 300, 0xFF101830, 0xFF4A5A80);
    c.gradient(0, 300, 640, 180, 0xFF303038, 0xFF18181C);
    // The two remainders have no common factor, so the cars 0..14 all get different positions. Car
    // 7 stands at x = 120 + 20 = 140 and y = 250 + 4 = 254.
    const double x = 120 + 10 * (car % 5), y = 250 + 4 * (car % 3);
    const uint32_t paint = kColours[car % 15];
    c.polygon({x, y + 60, x + 40, y + 20, x + 150, y, x + 280, y + 20, x + 380, y + 40, x + 400, y + 80, x, y + 80},
              paint);
    c.polygon({x + 120, y + 8, x + 260, y + 22, x + 220, y + 40, x + 100, y + 40}, 0xFF182030);
    // Wheels come after the body so that they cover its lower edge at y + 80; their centres lie 2
    // pixels beneath it.
    for (double wx : {x + 80, x + 320}) {
        c.disc(wx, y + 82, 34, 0xFF101010);
        c.disc(wx, y + 82, 16, 0xFF9098A8);
    }
    return c;
}

// Packs the entries and writes them out. error is touched only on failure, so a caller may pass
// the same string through several saves.
bool save(const std::string &path, const std::vector<ShapeEntrySpec> &entries, std::string &error) {
    if (saveBytes(path, writeShapeFilePacked(entries, 0x10)))
        return true;
    error = "cannot write " + path;
    return false;
}

}  // namespace

// Opens the face once and draws all six pages with it. The reason for a failed open stays in the
// local string; the caller sees just the empty result.
std::vector<ShapeEntrySpec> pauseArtEntries(const std::string &faceFolder) {
    TextFace face;
    std::string error;
    if (!face.open(faceFolder + "/DejaVuSans-Bold.ttf", 15, error))
        return {};
    std::vector<ShapeEntrySpec> out;
    for (int32_t language = 0; language < 6; ++language)
        out.push_back(pausePage(face, language));
    return out;
}

// Writes the track picture first, then the slides car by car, and stops at the first file that
// fails; files written before that stay on disk. The face is opened ahead of everything else, so a
// missing font leaves the folders untouched.
bool writeDemoLoadingArt(const std::string &root, const std::string &faceFolder, std::string &error) {
    TextFace face;
    if (!face.open(faceFolder + "/DejaVuSans-Bold.ttf", 28, error))
        return false;
    const std::filesystem::path art = std::filesystem::path(root) / "gamedata/art";
    const std::filesystem::path screens = std::filesystem::path(root) / "fedata/pc/screens";
    std::error_code made;
    // The error_code overloads keep a failure from throwing; it is left to the saves below to
    // report a folder that could not be made.
    std::filesystem::create_directories(art, made);
    std::filesystem::create_directories(screens, made);

    // The picture is a 16-bit shape, while the overlays added to it are 32-bit, since their banner
    // colour 0xC0101020 needs an alpha channel.
    std::vector<ShapeEntrySpec> track = {ShapeEntrySpec{"back", shape565(trackPicture()), {}}};
    for (int32_t language = 0; language < 6; ++language) {
        const char *word = kLoadingWords[language];
        // 40 pixels more than the word, which is drawn at x 20, leave an equal margin on both
        // sides.
        Canvas banner(face.width(word) + 40, 44);
        banner.roundRect(0, 0, banner.width, banner.height, 8, 0xC0101020);
        face.draw(banner, word, 20, (44 - face.ascent()) / 2, 0xFFFFFFFF);
        ShapeEntrySpec e{kOverlayTags[language], shape8888(banner), {}};
        // Centres the banner on the 640-pixel picture through the shape's own position: a word 160
        // wide makes a banner of 200, placed at x 220.
        e.shape.position = shapePosition(320 - banner.width / 2, 60);
        track.push_back(e);
    }
    if (!save((art / "pioload.qfs").string(), track, error))
        return false;
    // Each car's pose is drawn once; its slide numbers share the picture.
    for (int32_t car = 0; car < 15; ++car) {
        // Packed outside the slide loop because the same bytes go into all of the car's files.
        const Bytes picture = writeShapeFilePacked({ShapeEntrySpec{"back", shape565(carSlide(car)), {}}}, 0x10);
        // Cars 3 and 5 get seven files and the others eight, 118 in all.
        const int32_t slides = car == 3 || car == 5 ? 7 : 8;
        for (int32_t slide = 1; slide <= slides; ++slide) {
            char name[32];
            // The first slide has no number in its name; the later ones carry 2 up to 8 after the
            // tag.
            if (slide == 1)
                std::snprintf(name, sizeof name, "sld%s.qfs", Loading_SlideTag(car));
            else
                std::snprintf(name, sizeof name, "sld%s%d.qfs", Loading_SlideTag(car), slide);
            const std::string path = (screens / name).string();
            if (!saveBytes(path, picture)) {
                error = "cannot write " + path;
                return false;
            }
        }
    }
    return true;
}

}  // namespace writers
