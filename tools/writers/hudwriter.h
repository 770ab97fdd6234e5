// Writer of the HUD's data: its members of the race art "fxtext.fsh" (the
// element layouts, the glyph font drawn from our outline fonts, the HUD page
// of each language and two small textures), the HUD archive "huddata.viv"
// with its background panels, and the in-race texts "textsim" of the six
// languages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/bytebuffer.h"
#include "tools/writers/shapewriter.h"

namespace writers {

// The values of the layout shapes' rectangles (the shapes sit at 0, 0):
// "hud0" gear, speed, lap time, lap label, position, time label, lap
// counter; "hud2" the best-lap label and time; "hud3" the neighbour's name.
extern const std::vector<int32_t> kHudLayout0;
extern const std::vector<int32_t> kHudLayout2;
extern const std::vector<int32_t> kHudLayout3;

// The codes the glyph font has: those the HUD's labels and texts reach
// after their upper-casing (at most the 100 the game loads).
std::vector<uint16_t> hudGlyphCodes();

// The HUD's members of the race art, glyphs rasterised from the faces in
// faceFolder. False, with the reason, when a face cannot be read.
bool hudRaceArtEntries(const std::string &faceFolder, std::vector<ShapeEntrySpec> &out, std::string &error);

// One panel: render nodes as the HUD archive holds them.
class PanelWriter {
public:
    void line(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint32_t argb);
    void sprite(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX, int32_t sourceY, int32_t texture);
    void flatQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb);
    void tintedSprite(int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX, int32_t sourceY,
                      int32_t texture, uint32_t argb);
    // Colours of the top left, top right, bottom right and bottom left.
    void shadedQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t (&argb)[4]);
    // A raw node header for tests: next 0 and an op.
    void header(int32_t op);
    const std::vector<uint8_t> &bytes() const { return out_.bytes; }

private:
    ByteWriter out_;
};

// "huddata.viv": the ten panels of the demo HUD.
Bytes hudArchive();

// A "textsim" file: the 4-byte offset table, then the texts.
Bytes textsimFile(const std::vector<std::string> &texts);
// The demo's in-race texts of a language 0..5, Latin-1.
std::vector<std::string> demoInRaceTexts(int language);
// The file names "textsim.eng" .. "textsim.swe".
extern const char *const kTextsimNames[6];

// Writes "huddata.viv" and the six "textsim" files into root's HUD folder
// "gamedata/art"; false when a file cannot be written.
bool writeDemoHud(const std::string &root);

}  // namespace writers
