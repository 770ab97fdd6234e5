// The title screen as it reaches the window (Xvfb, Mesa's software OpenGL),
// in two languages, against small reference images: every eighth pixel of
// the screen, compared with a tolerance. TARVEX_UPDATE_REFERENCES=1 writes
// the references anew from what is drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "tests/core/textfixture.h"
#include "tools/testsupport/devicewindow.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/fontwriter.h"
#include "tools/writers/screenart.h"

namespace {

constexpr int kStep = 8;
constexpr int kColumns = 640 / kStep, kRows = 480 / kStep;
constexpr int kTolerance = 24;  // per channel, for the rasteriser's rounding

using Image = std::vector<uint8_t>;  // kColumns x kRows RGB

std::string referencePath(const char *tag) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/reference/title_" + tag + ".ppm";
}

bool readImage(const std::string &path, Image &out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (magic != "P6" || w != kColumns || h != kRows || max != 255)
        return false;
    out.resize(size_t(w) * size_t(h) * 3);
    in.read(reinterpret_cast<char *>(out.data()), std::streamsize(out.size()));
    return static_cast<bool>(in);
}

void writeImage(const std::string &path, const Image &image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kColumns << " " << kRows << "\n255\n";
    out.write(reinterpret_cast<const char *>(image.data()), std::streamsize(image.size()));
}

// The share of samples within the tolerance.
double agreement(const Image &a, const Image &b) {
    int same = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3) {
        bool close = true;
        for (size_t c = 0; c < 3; ++c)
            close = close && std::abs(int(a[i + c]) - int(b[i + c])) <= kTolerance;
        same += close ? 1 : 0;
    }
    return double(same) / double(a.size() / 3);
}

class TitleScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.isOpen());
        std::string error;
        ASSERT_TRUE(writers::writeDemoScreenArt(dir.path(), writers::kDejaVuFolder, error)) << error;
        starttextlayer(640, 480, 16);
        FeScreen_Open(1, 1);
        ASSERT_TRUE(FeScreen_gOpen);
        title = loadshapes(dir.file("fedata/pc/screens/title.qfs").c_str(), 0);
        ASSERT_NE(title, nullptr);
    }
    void TearDown() override {
        if (title)
            freemem(title);
        FeScreen_Close();
        hw3dtexfreeall();
        stoptextlayer();
    }
    // The title of a language as the window shows it, before the swap.
    Image draw(int32_t language) {
        Front_gSettings.language = uint8_t(language);
        FeScreen_BeginFrame();
        Front_ComposeTitle(title);
        FeScreen_DrawShape(windowshape(FeScreen_gCanvas));
        Image image;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
                for (int c : window.pixel(x * kStep + kStep / 2, y * kStep + kStep / 2))
                    image.push_back(uint8_t(c));
        return image;
    }
    testsupport::DeviceWindow window;
    testsupport::TempDir dir;
    ShapeFile *title = nullptr;
};

TEST_F(TitleScreen, EnglishAndGermanMatchTheirReferences) {
    const Image english = draw(kLanguageEnglish);
    const Image german = draw(kLanguageGerman);
    if (std::getenv("TARVEX_UPDATE_REFERENCES")) {
        writeImage(referencePath("engl"), english);
        writeImage(referencePath("germ"), german);
    }
    Image englishRef, germanRef;
    ASSERT_TRUE(readImage(referencePath("engl"), englishRef));
    ASSERT_TRUE(readImage(referencePath("germ"), germanRef));
    EXPECT_GE(agreement(english, englishRef), 0.98);
    EXPECT_GE(agreement(german, germanRef), 0.98);
    // The two differ only in the banner, and there clearly.
    const double across = agreement(english, germanRef);
    EXPECT_LT(across, 0.995);
    EXPECT_GT(across, 0.9);
}

}  // namespace
