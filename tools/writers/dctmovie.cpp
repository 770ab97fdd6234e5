/*
 * Draws short driving scenes, codes their frames as quantised 8 x 8 cosine transform blocks and
 * interleaves them with a synthesised engine sound. A frame goes from raceScene through
 * moviePicture, which makes luma and half-size chroma, and dctCodedPicture into a chunk built by
 * dctPictureChunk; dctMovieBytes then joins the chunks with the sound blocks. A picture depends on
 * its movie, frame number and lead colour alone, so frames can be made in any order.
 */
#include "tools/writers/dctmovie.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/frontend.h"
#include "tools/writers/parallel.h"

namespace writers {

namespace {

// Both sides must be multiples of 16, the macroblock size: 320 x 240 makes 20 columns of 15
// macroblocks.
constexpr int32_t kWidth = 320;  // twice this fills the screen
constexpr int32_t kHeight = 240;
// Scales the quantiser steps: a larger value gives smaller files and coarser pictures.
constexpr int32_t kQuality = 3;
constexpr int32_t kSoundLead = 18;  // sound blocks ahead of the first picture: the player primes 15

// ---- bits ----

// Bits into 16-bit words, most significant first, stored little-endian.
class BitWriter {
public:
    void put(uint32_t bits, int32_t n) {
        for (int32_t i = n - 1; i >= 0; --i) {
            word_ = uint16_t(word_ << 1 | (bits >> i & 1));
            if (++fill_ == 16)
                flush();
        }
    }
    // Fills the last word with zero bits and moves the bytes out, so the writer is spent
    // afterwards.
    std::vector<uint8_t> finish() {
        if (fill_)
            put(0, 16 - fill_);
        return std::move(bytes_);
    }

private:
    void flush() {
        bytes_.push_back(uint8_t(word_));
        bytes_.push_back(uint8_t(word_ >> 8));
        word_ = 0, fill_ = 0;
    }
    std::vector<uint8_t> bytes_;
    uint16_t word_ = 0;
    int32_t fill_ = 0;
};

// Both helpers overwrite bytes that are already in the vector; they do not make it longer.
void le16(std::vector<uint8_t> &out, size_t at, uint32_t v) { out[at] = uint8_t(v), out[at + 1] = uint8_t(v >> 8); }
void le32(std::vector<uint8_t> &out, size_t at, uint32_t v) { le16(out, at, v), le16(out, at + 2, v >> 16); }

// ---- one block ----

// The orthonormal basis: frequency x 8 + sample.
const std::array<double, 64> &basisTable() {
    // Built on the first call. The language initialises a local static once even when several
    // threads arrive together, as may happen under parallelFor.
    static const std::array<double, 64> table = [] {
        std::array<double, 64> t{};
        for (int32_t f = 0; f < 8; ++f)
            for (int32_t x = 0; x < 8; ++x)
                t[size_t(f * 8 + x)] = (f == 0 ? std::sqrt(1.0 / 8) : 0.5) * std::cos((2 * x + 1) * f * M_PI / 16);
        return t;
    }();
    return table;
}

double basis(int32_t frequency, int32_t x) { return basisTable()[size_t(frequency * 8 + x)]; }

// The orthonormal transform of 8 x 8 samples, by row (vertical frequency
// u) x 8 + column (v). The player's samples are the floor of its inverse,
// so the samples are taken at their middle.
void forwardTransform(const int8_t *samples, int32_t pitch, double out[64]) {
    // Rows first, then columns: two passes of 512 products instead of 4096 for the direct sum. A
    // flat block of samples of 10 gives 84 (8 x 10.5) in out[0] and about 0 elsewhere.
    double rows[64];
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t v = 0; v < 8; ++v) {
            double sum = 0;
            for (int32_t x = 0; x < 8; ++x)
                sum += (samples[y * pitch + x] + 0.5) * basis(v, x);
            rows[y * 8 + v] = sum;
        }
    for (int32_t u = 0; u < 8; ++u)
        for (int32_t v = 0; v < 8; ++v) {
            double sum = 0;
            for (int32_t y = 0; y < 8; ++y)
                sum += rows[y * 8 + v] * basis(u, y);
            out[u * 8 + v] = sum;
        }
}

// Expects the level without its sign; null means that this run and level have no code of their
// own.
const DctCode *findCode(int32_t run, int32_t level) {
    for (int32_t i = 0; i < kDctCodeCount; ++i)
        if (kDctCodes[i].run == run && kDctCodes[i].level == level)
            return &kDctCodes[i];
    return nullptr;
}

// A short code is followed by a sign bit. The escape form passes the signed level to dcttoken, so
// no sign bit follows there.
void putCoefficient(BitWriter &bits, int32_t run, int32_t level) {
    if (const DctCode *code = findCode(run, std::abs(level))) {
        bits.put(code->bits, code->length);
        bits.put(level < 0 ? 1 : 0, 1);
    } else {
        bits.put(kDctEscapeCode.bits, kDctEscapeCode.length);
        bits.put(dcttoken(run, level), kDctEscapeBits);
    }
}

void codeBlock(BitWriter &bits, const int8_t *samples, int32_t pitch, int32_t quality) {
    double f[64];
    forwardTransform(samples, pitch, f);
    // Samples of -64..63 reach 508 at most in either direction (63.5 x 8), so they stay inside the
    // clamp.
    const int32_t dc = std::clamp(int32_t(std::lround(f[0])), -512, 510);
    // The mask leaves ten bits of two's complement: -3 goes out as 0x3FD.
    bits.put(uint32_t(dc) & 0x3FF, kDctDcBits);
    int32_t run = 0;
    for (int32_t n = 1; n < 64; ++n) {
        const int32_t at = kDctZigzag[n], u = at / 8, v = at % 8;
        // At quality 3 a matrix entry of 16 gives a step of 3, so a coefficient of 10 becomes
        // level 3. The matrix is indexed with u and v swapped against f.
        const double step = double(quality) * kDctIntraMatrix[v * 8 + u] / 16.0;
        const int32_t level = std::clamp(int32_t(std::lround(f[at] / step)), -511, 511);
        if (level == 0) {
            ++run;
            continue;
        }
        putCoefficient(bits, run, level);
        run = 0;
    }
    // Zeros after the last nonzero level are not coded; this code stands for them.
    bits.put(kDctEndOfBlockCode.bits, kDctEndOfBlockCode.length);
}

// Maps 0..255 to seven signed bits: 0 gives -64, 128 and 129 both give 0, and 255 gives 63.
int8_t sample(double eight) { return int8_t(std::clamp(int32_t(std::floor((eight - 129.0) / 2.0 + 0.5)), -64, 63)); }

// ---- the demo scenes ----

struct SceneStyle {
    // Red is in bits 16..23, green in 8..15 and blue in 0..7, as moviePicture reads them.
    uint32_t skyTop, skyLow, hills, grass, grassDark, road, roadDark;
    double bend;  // how far the road curves
    double speed;  // ground units a second
    uint32_t carColours[3];
};

constexpr SceneStyle kStyles[4] = {
    {0xFF2A5DB0,
     0xFFB8D4F0,
     0xFF5C7A5A,
     0xFF3E8A34,
     0xFF357A2C,
     0xFF6A6A6E,
     0xFF606064,
     1.0,
     90,
     {0xFFD02020, 0xFF2050D0, 0xFFE0C020}},
    {0xFF5A3A6A,
     0xFFF0A060,
     0xFF4A4A5A,
     0xFF4A7A30,
     0xFF40702A,
     0xFF5A5A60,
     0xFF525258,
     -1.4,
     110,
     {0xFF20A040, 0xFFE0E0E0, 0xFFD06010}},
    {0xFF0A1030,
     0xFF303A60,
     0xFF1A2030,
     0xFF1E3A1A,
     0xFF1A3416,
     0xFF38383C,
     0xFF323236,
     0.7,
     100,
     {0xFFE04040, 0xFF40C0E0, 0xFFF0F0F0}},
    {0xFF3070C8,
     0xFFD0E4F8,
     0xFF7A8A6A,
     0xFFB8A060,
     0xFFA89050,
     0xFF707070,
     0xFF686868,
     -0.9,
     120,
     {0xFF2040C0, 0xFFC02080, 0xFF20C0C0}},
};

constexpr int32_t kHorizon = 92;

// The road's sideways shift at the horizon in pixels, at most 60 times the bend: 84 for the second
// style.
double curveAt(const SceneStyle &s, double t) { return s.bend * std::sin(t * 0.45) * 60.0; }

// Where the road's middle lies on screen row y, and its half width.
void roadRow(const SceneStyle &s, double t, int32_t y, double &middle, double &halfWidth) {
    const double d = y - kHorizon;
    // Runs from 1 at the horizon to nearly 0 at the bottom row. Its square bends the road in the
    // distance while the near end stays in the middle of the screen.
    const double far = 1.0 - d / (kHeight - kHorizon);
    middle = kWidth / 2 + curveAt(s, t) * far * far;
    // At the bottom row this is about 173 pixels, more than half the screen, so the road fills the
    // width there.
    halfWidth = 4 + d * 1.15;
}

// x is the car's middle and y its lower edge; scale 1 gives 56 x 26 pixels. The wheels are drawn
// first so that the body covers their tops, and the window and lamps go on last.
void drawCar(Canvas &c, double x, double y, double scale, uint32_t body) {
    const int32_t w = std::max(4, int32_t(56 * scale)), h = std::max(3, int32_t(26 * scale));
    const int32_t left = int32_t(x) - w / 2, top = int32_t(y) - h;
    c.fill(left + w / 12, top + h * 3 / 4, w / 5, h / 4 + 1, 0xFF101010);  // wheels
    c.fill(left + w - w / 12 - w / 5, top + h * 3 / 4, w / 5, h / 4 + 1, 0xFF101010);
    c.roundRect(left, top + h / 4, w, h * 3 / 5, std::max(1, h / 6), body);
    c.roundRect(left + w / 5, top, w * 3 / 5, h / 3 + 1, std::max(1, h / 8), body);
    c.fill(left + w / 4, top + h / 12, w / 2, h / 5 + 1, 0xFF203040);  // rear window
    c.fill(left + w / 10, top + h / 2, w / 8 + 1, h / 10 + 1, 0xFFE02010);  // lamps
    c.fill(left + w - w / 10 - w / 8, top + h / 2, w / 8 + 1, h / 10 + 1, 0xFFE02010);
}

// A car's movie puts that car, in its own colour, nearest the camera.
Canvas raceScene(int32_t movie, int32_t frame, uint32_t leadColour = 0) {
    // Movie numbers from 4 on reuse the four styles, which the car movies rely on.
    const SceneStyle &s = kStyles[movie % 4];
    const double t = double(frame) / kMovieRate;
    Canvas c(kWidth, kHeight, s.skyTop);
    c.gradient(0, 0, kWidth, kHorizon, s.skyTop, s.skyLow);
    for (int32_t i = 0; i < 6; ++i) {
        // The shift is at most about 50 pixels, so the + 400 keeps fmod's argument positive. A
        // hill that leaves on one side comes back on the other.
        const double x = std::fmod(i * 71.0 - curveAt(s, t) * 0.6 + 400.0, 400.0) - 40.0;
        c.disc(x, kHorizon + 20, 30 + 9 * (i % 3), s.hills);
    }
    // These rows paint over the lower parts of the hills.
    for (int32_t y = kHorizon; y < kHeight; ++y) {
        double middle = 0, half = 0;
        roadRow(s, t, y, middle, half);
        // Falls from 150 at the horizon to about 6 at the bottom, so the 12-unit bands look
        // thinner far away. Adding speed x t below moves them towards the viewer.
        const double distance = 900.0 / (y - kHorizon + 6);
        const bool band = std::fmod(distance + s.speed * t, 24.0) < 12.0;
        const double kerb = half * 0.12 + 1;
        for (int32_t x = 0; x < kWidth; ++x) {
            const double off = std::fabs(x - middle);
            uint32_t colour = band ? s.grass : s.grassDark;
            if (off < half)
                colour = band ? s.road : s.roadDark;
            else if (off < half + kerb)
                colour = band ? 0xFFE8E8E8 : 0xFFC02020;
            if (off < half * 0.03 + 0.5 && band)
                colour = 0xFFF0F0F0;
            c.pixels[size_t(y) * kWidth + size_t(x)] = colour;
        }
    }
    // Three cars ahead, drawn far to near, drifting along the field.
    for (int32_t k = 0; k < 3; ++k) {
        // The three cars' ranges do not overlap (0.17..0.33, 0.39..0.55, 0.61..0.77), so car 0
        // stays the nearest whatever the time.
        const double ahead = 0.25 + 0.22 * k + 0.08 * std::sin(t * 0.8 + k * 2.1);
        const int32_t y = int32_t(kHeight - ahead * (kHeight - kHorizon));
        double middle = 0, half = 0;
        roadRow(s, t, y, middle, half);
        const double lane = std::sin(t * 0.5 + k * 1.7) * 0.5;
        // A lead colour of 0 means none, and the style's own colour is used.
        const uint32_t body = k == 0 && leadColour ? leadColour : s.carColours[k];
        drawCar(c, middle + lane * half, y, (y - kHorizon) / 90.0, body);
    }
    return c;
}

// A running engine with wind: its pitch follows the scene's speed.
std::vector<int16_t> engineSound(int32_t movie, int32_t blocks, int32_t frames) {
    const StreamFormat format = movieSoundFormat();
    const size_t count = size_t(blocks) * size_t(frames);
    std::vector<int16_t> out(count);
    double phase = 0;
    // A fixed seed gives a movie the same noise in every run.
    uint32_t noise = 0x1234567u + uint32_t(movie);
    double wind = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / format.rate;
        const double pitch = 70.0 + 18.0 * movie + 25.0 * std::sin(t * 1.3 + movie);
        // The phase is summed sample by sample because the pitch changes all the time; pitch x t
        // would not follow it smoothly.
        phase += pitch / format.rate;
        phase -= std::floor(phase);
        const double saw = 2.0 * phase - 1.0;
        noise = noise * 1664525u + 1013904223u;
        // Moves a twentieth of the way to the new noise value, a simple low-pass filter that takes
        // the hiss out.
        wind += ((double(noise >> 8) / double(1 << 24)) - 0.5 - wind) * 0.05;
        // Fades in and out over a quarter of a second, so that the sound does not click at its
        // ends.
        const double fade = std::min(1.0, std::min(t * 4.0, double(count - i) / format.rate * 4.0));
        out[i] = int16_t(std::clamp((saw * 0.35 + std::sin(phase * 2 * M_PI * 2) * 0.2 + wind * 1.5) * fade * 12000.0,
                                    -32767.0, 32767.0));
    }
    return out;
}

bool writeBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

}  // namespace

MoviePicture moviePicture(const Canvas &canvas) {
    MoviePicture p;
    p.width = canvas.width, p.height = canvas.height;
    const size_t n = size_t(p.width) * size_t(p.height);
    p.luma.resize(n);
    // One chroma sample covers 2 x 2 pixels, so width and height must be even.
    p.cb.resize(n / 4);
    p.cr.resize(n / 4);
    auto channel = [&canvas](int32_t x, int32_t y, int32_t shift) { return double(canvas.at(x, y) >> shift & 0xFF); };
    for (int32_t y = 0; y < p.height; ++y)
        for (int32_t x = 0; x < p.width; ++x) {
            const double r = channel(x, y, 16), g = channel(x, y, 8), b = channel(x, y, 0);
            p.luma[size_t(y) * size_t(p.width) + size_t(x)] = sample(0.299 * r + 0.587 * g + 0.114 * b);
        }
    for (int32_t y = 0; y < p.height / 2; ++y)
        for (int32_t x = 0; x < p.width / 2; ++x) {
            double cb = 0, cr = 0;
            for (int32_t k = 0; k < 4; ++k) {
                // Bit 0 of k steps to the right and bit 1 down.
                const int32_t sx = 2 * x + (k & 1), sy = 2 * y + (k >> 1);
                const double r = channel(sx, sy, 16), g = channel(sx, sy, 8), b = channel(sx, sy, 0);
                cb += 128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b;
                cr += 128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b;
            }
            // The player adds half a step to each chroma sample.
            p.cb[size_t(y) * size_t(p.width / 2) + size_t(x)] = sample(cb / 4 - 0.5);
            p.cr[size_t(y) * size_t(p.width / 2) + size_t(x)] = sample(cr / 4 - 0.5);
        }
    return p;
}

// Macroblocks go column by column, from top to bottom: Cr, Cb, then the luma blocks upper left,
// upper right, lower left and lower right. At 320 x 240 that is 300 macroblocks or 1800 blocks.
// Pixels beyond the last multiple of 16 are not coded.
std::vector<uint8_t> dctCodedPicture(const MoviePicture &p, int32_t quality) {
    BitWriter bits;
    const int32_t cw = p.width / 2;
    for (int32_t mx = 0; mx < p.width / 16; ++mx)
        for (int32_t my = 0; my < p.height / 16; ++my) {
            codeBlock(bits, &p.cr[size_t(my * 8) * size_t(cw) + size_t(mx * 8)], cw, quality);
            codeBlock(bits, &p.cb[size_t(my * 8) * size_t(cw) + size_t(mx * 8)], cw, quality);
            for (int32_t b = 0; b < 4; ++b) {
                const int32_t x = mx * 16 + (b & 1) * 8, y = my * 16 + (b >> 1) * 8;
                codeBlock(bits, &p.luma[size_t(y) * size_t(p.width) + size_t(x)], p.width, quality);
            }
        }
    // The mark takes the field where the next block's DC value would stand.
    bits.put(uint32_t(kDctEndOfPicture), kDctDcBits);
    return bits.finish();
}

std::vector<uint8_t> dctPictureChunk(const MoviePicture &picture, int32_t quality, uint32_t number) {
    const std::vector<uint8_t> coded = dctCodedPicture(picture, quality);
    // The 24 header bytes are reserved as zeros and filled in below; the fields not set there stay
    // 0.
    std::vector<uint8_t> chunk(0x18, 0);
    chunk.insert(chunk.end(), coded.begin(), coded.end());
    // Padding must come before the size is stored, as the size includes it: 24 + 50 bytes become
    // 76.
    chunk.resize((chunk.size() + 3) / 4 * 4, 0);
    std::copy_n("mTCD", 4, chunk.begin());
    le32(chunk, 0x04, uint32_t(chunk.size()));
    le32(chunk, 0x08, number);
    le16(chunk, 0x0C, uint32_t(picture.width));
    le16(chunk, 0x0E, uint32_t(picture.height));
    le16(chunk, 0x14, uint32_t(quality));
    return chunk;
}

StreamFormat movieSoundFormat() {
    StreamFormat f;
    f.codec = 0;
    f.channels = 1;
    f.rate = 22050;
    // A block lasts about as long as a picture, so that dctMovieBytes can follow each picture with
    // one block.
    f.blockFrames = f.rate / kMovieRate;
    return f;
}

// A null sound gives a file of pictures alone.
std::vector<uint8_t> dctMovieBytes(const std::vector<std::vector<uint8_t>> &pictureChunks, const StreamSection *sound) {
    std::vector<StreamChunk> sections;
    if (sound)
        sections = streamSectionChunks(*sound);
    // Header, count and the first blocks lead; the end chunk closes the file.
    const size_t lead = std::min(sections.size(), size_t(2 + kSoundLead));
    // Index of the end chunk, which must not go out between pictures. With 50 sections, 0..19
    // lead, the pictures bring 20..48 one by one, and 49 waits for the end.
    const size_t last = sections.empty() ? 0 : sections.size() - 1;
    std::vector<uint8_t> out = chunkStreamBytes({sections.begin(), sections.begin() + std::ptrdiff_t(lead)});
    size_t next = lead;
    for (const std::vector<uint8_t> &picture : pictureChunks) {
        out.insert(out.end(), picture.begin(), picture.end());
        if (next < last) {
            const std::vector<uint8_t> more = chunkStreamBytes({sections[next]});
            out.insert(out.end(), more.begin(), more.end());
            ++next;
        }
    }
    // Blocks left over when the pictures run out go here, together with the end chunk.
    if (next < sections.size()) {
        const std::vector<uint8_t> rest = chunkStreamBytes({sections.begin() + std::ptrdiff_t(next), sections.end()});
        out.insert(out.end(), rest.begin(), rest.end());
    }
    return out;
}

namespace {

bool writeMovie(const std::string &root, const std::string &name, int32_t style, int32_t seconds, uint32_t leadColour) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(root) / kDemoMovieFolder;
    std::error_code error;
    // A folder that is already there is no error.
    fs::create_directories(folder, error);
    if (error)
        return false;
    const int32_t pictures = seconds * kMovieRate;
    // Sized beforehand, so that each work item fills its own slot and the pictures stay in order
    // whichever is finished first.
    std::vector<std::vector<uint8_t>> chunks(static_cast<size_t>(pictures));
    parallelFor(chunks.size(), [&](size_t i) {
        chunks[i] = dctPictureChunk(moviePicture(raceScene(style, int32_t(i), leadColour)), kQuality, uint32_t(i));
    });
    const StreamFormat format = movieSoundFormat();
    // One block a picture, and the block before the end chunk, which the
    // player does not play.
    const std::vector<int16_t> samples = engineSound(style % 4, pictures + 1, streamBlockFrames(format));
    const StreamSection sound = codeStreamSection(format, samples.data(), samples.size());
    return writeBytes((folder / name).string(), dctMovieBytes(chunks, &sound));
}

}  // namespace

bool writeDemoMovies(const std::string &root) {
    bool ok = writeMovie(root, "titleav.dct", 0, 4, 0);
    // The title uses style 0 and the demos styles 1..3. Writing stands before ok in the condition,
    // so a failure does not stop the later movies.
    for (int32_t m = 0; m < 3; ++m)
        ok = writeMovie(root, "demoav" + std::to_string(m) + ".dct", m + 1, 3, 0) && ok;
    return ok;
}

bool writeCarMovies(const std::string &root) {
    // A short run behind each showroom car, car00..car10, in its own colour.
    static constexpr uint32_t kCarColours[11] = {0xFFC01818, 0xFF1840C0, 0xFFE0C020, 0xFF20A040, 0xFFE0E0E0, 0xFF202020,
                                                 0xFFE07010, 0xFF8020A0, 0xFF20B0C0, 0xFFB0B0B8, 0xFFC02080};
    bool ok = true;
    // The car number also picks the style, modulo 4: car 4 drives through car 0's scenery in its
    // own colour.
    for (int32_t car = 0; car < 11; ++car) {
        char name[16];
        std::snprintf(name, sizeof name, "car%02d.dct", car);
        ok = writeMovie(root, name, car, 2, kCarColours[car]) && ok;
    }
    return ok;
}

}  // namespace writers
