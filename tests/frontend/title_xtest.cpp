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
#include "tools/testsupport/refimage.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/fontwriter.h"
#include "tools/writers/screenart.h"

namespace {

using testsupport::RefImage;

std::string referencePath(const char *tag) { return testsupport::referencePath(__FILE__, std::string("title_") + tag); }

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
    RefImage draw(int32_t language) {
        Front_gSettings.language = uint8_t(language);
        FeScreen_BeginFrame();
        Front_ComposeTitle(title);
        FeScreen_DrawShape(windowshape(FeScreen_gCanvas));
        return testsupport::sampleWindow(window);
    }
    testsupport::DeviceWindow window;
    testsupport::TempDir dir;
    ShapeFile *title = nullptr;
};

TEST_F(TitleScreen, EnglishAndGermanMatchTheirReferences) {
    const RefImage english = draw(kLanguageEnglish);
    const RefImage german = draw(kLanguageGerman);
    RefImage englishRef, germanRef;
    ASSERT_TRUE(testsupport::matchReference(referencePath("engl"), english, englishRef));
    ASSERT_TRUE(testsupport::matchReference(referencePath("germ"), german, germanRef));
    EXPECT_GE(testsupport::refAgreement(english, englishRef), 0.98);
    EXPECT_GE(testsupport::refAgreement(german, germanRef), 0.98);
    // The two differ only in the banner, and there clearly.
    const double across = testsupport::refAgreement(english, germanRef);
    EXPECT_LT(across, 0.995);
    EXPECT_GT(across, 0.9);
}

}  // namespace
