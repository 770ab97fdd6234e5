// The front end's screen art, drawn by our own code: the title screen
// "title.qfs" with its six language overlays, the pointer and dialog
// decorations "mouse.fsh", the main menus' background "main.qfs" with the
// panels, animated layers, picker and control pictures the menus draw, the
// post-race screens' "post.qfs" and "victory.qfs", and the credits'
// "credits.qfs".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontwriter.h"
#include "shapewriter.h"

namespace writers {

// A picture in straight (not premultiplied) 0xAARRGGBB pixels.
struct Canvas {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;

    Canvas(int32_t w, int32_t h, uint32_t argb = 0);
    uint32_t at(int32_t x, int32_t y) const;
    // Source-over with the colour's alpha scaled by coverage 0..255.
    void blend(int32_t x, int32_t y, uint32_t argb, int32_t coverage = 255);
    void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb);
    void gradient(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t top, uint32_t bottom);
    void roundRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t radius, uint32_t argb);
    void disc(double cx, double cy, double radius, uint32_t argb);
    void ring(double cx, double cy, double radius, double thickness, uint32_t argb);
    void line(double x0, double y0, double x1, double y1, double thickness, uint32_t argb);
    // A filled polygon of (x, y) pairs.
    void polygon(const std::vector<double> &points, uint32_t argb);
};

// Text in one face and size, rasterised with FreeType.
class TextFace {
public:
    // False (with the reason) when the face cannot be opened.
    bool open(const std::string &ttf, int32_t pixels, std::string &error);
    // Width of a Latin-1 string.
    int32_t width(const std::string &text) const;
    int32_t ascent() const;
    // Draws with the top of the line at y; returns the width.
    int32_t draw(Canvas &c, const std::string &text, int32_t x, int32_t y, uint32_t argb) const;

private:
    const FontGlyph *glyph(uint8_t code) const;
    FontSpec spec_;
    std::vector<int32_t> index_ = std::vector<int32_t>(256, -1);  // glyph of each code
};

// Shapes of a canvas: 5-6-5 composited over black, and premultiplied
// 8-8-8-8 for the keyed and per-pixel alpha draw modes.
ShapeBlock shape565(const Canvas &c);
ShapeBlock shape8888(const Canvas &c);

// Writes the files into root/fedata/pc/screens; false with the reason.
bool writeDemoScreenArt(const std::string &root, const std::string &faceFolder, std::string &error);

// The title-screen line of each language 0..5, as the overlays show it.
const std::vector<std::string> &titlePrompts();

}  // namespace writers
