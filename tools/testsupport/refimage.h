// Small reference images of what reaches the window: every eighth pixel of
// the 640 x 480 screen as RGB, stored as binary PPM beside the tests and
// compared with a per-channel tolerance. TARVEX_UPDATE_REFERENCES=1 in the
// environment writes the references anew from what is drawn.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/testsupport/devicewindow.h"

namespace testsupport {

inline constexpr int kRefStep = 8;
inline constexpr int kRefColumns = 640 / kRefStep, kRefRows = 480 / kRefStep;
inline constexpr int kRefTolerance = 24;  // per channel, for the rasteriser's rounding

using RefImage = std::vector<uint8_t>;  // kRefColumns x kRefRows RGB

// The reference file of a tag in the reference folder beside a test file.
inline std::string referencePath(const char *testFile, const std::string &name) {
    const std::string here = testFile;
    return here.substr(0, here.rfind('/')) + "/reference/" + name + ".ppm";
}

inline bool readRefImage(const std::string &path, RefImage &out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (magic != "P6" || w != kRefColumns || h != kRefRows || max != 255)
        return false;
    out.resize(size_t(w) * size_t(h) * 3);
    in.read(reinterpret_cast<char *>(out.data()), std::streamsize(out.size()));
    return static_cast<bool>(in);
}

inline void writeRefImage(const std::string &path, const RefImage &image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kRefColumns << " " << kRefRows << "\n255\n";
    out.write(reinterpret_cast<const char *>(image.data()), std::streamsize(image.size()));
}

// The share of samples within the tolerance.
inline double refAgreement(const RefImage &a, const RefImage &b) {
    if (a.size() != b.size() || a.empty())
        return 0.0;
    int same = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
        bool close = true;
        for (size_t c = 0; c < 3; ++c)
            close = close && std::abs(int(a[i + c]) - int(b[i + c])) <= kRefTolerance;
        same += close ? 1 : 0;
    }
    return double(same) / double(a.size() / 3);
}

// The window's back buffer sampled at the centre of every 8 x 8 cell.
inline RefImage sampleWindow(DeviceWindow &window) {
    RefImage image;
    for (int y = 0; y < kRefRows; ++y)
        for (int x = 0; x < kRefColumns; ++x)
            for (int c : window.pixel(x * kRefStep + kRefStep / 2, y * kRefStep + kRefStep / 2))
                image.push_back(uint8_t(c));
    return image;
}

// Writes the reference when asked to, then reads it back into out.
inline bool matchReference(const std::string &path, const RefImage &drawn, RefImage &out) {
    if (std::getenv("TARVEX_UPDATE_REFERENCES"))
        writeRefImage(path, drawn);
    return readRefImage(path, out);
}

}  // namespace testsupport
