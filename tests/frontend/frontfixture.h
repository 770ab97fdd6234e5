// A front end without a window: memory, the 2D library at 640 x 480 x 16,
// the recording rasteriser, and "install.win" lines naming a folder that
// holds the demo fonts and screens (written once per test program).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/core.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "tests/core/textfixture.h"
#include "tools/testsupport/rastrecorder.h"
#include "tools/testsupport/testsupport.h"
#include "tools/writers/fontwriter.h"
#include "tools/writers/screenart.h"
#include "tools/writers/texttable.h"

namespace frontfixture {

// The demo fonts, screens and text tables, in a folder that lives as long
// as the test program.
inline const std::string &dataFolder() {
    static std::unique_ptr<testsupport::TempDir> dir;
    if (!dir) {
        dir = std::make_unique<testsupport::TempDir>();
        std::string error;
        const bool fonts = writers::writeDemoFonts(dir->path(), writers::kDejaVuFolder, error);
        const bool art = writers::writeDemoScreenArt(dir->path(), writers::kDejaVuFolder, error);
        const bool texts = writers::writeDemoTextTables(dir->path(), error);
        EXPECT_TRUE(fonts && art && texts) << error;
    }
    return dir->path();
}

// The temporary folder of the test program (the race's track and music
// copies), so that no test leaves them in its working folder.
inline const std::string &tempFolder() {
    static const testsupport::TempDir dir;
    static const std::string path = dir.path() + "/";
    return path;
}

// "install.win" whose screens and font folders are the data folder and whose
// temporary folder is the program's own; the text tables are opened by their
// bare names. A settings folder (ending in
// '/') names line 25, else the working folder keeps the settings; so does a
// save folder line 23.
inline void useDataFolder(const std::string &settingsFolder = "", const std::string &saveFolder = "",
                          const std::string &trackFolder = "") {
    const std::string folder = dataFolder() + "/";
    std::string text;
    for (int32_t line = 0; line < 26; ++line) {
        char label[8];
        std::snprintf(label, sizeof label, "%02d=", line);
        std::string value = line == 0 ? "english" : line == 1 ? "local" : "-";
        if (line == kInstallScreensFolder)
            value = folder + "fedata/pc/screens/";
        else if (line == kInstallFontFolder)
            value = folder;
        else if (line == kInstallTempFolder)
            value = tempFolder();
        else if (line == kInstallSettingsFolder)
            value = settingsFolder;
        else if (line == kInstallSaveFolder && !saveFolder.empty())
            value = saveFolder;
        else if (line == kInstallTrackFolder && !trackFolder.empty())
            value = trackFolder;
        text += label + value + "\r\n";
    }
    InstallText_Parse(text.data(), int32_t(text.size()));
}

}  // namespace frontfixture

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        frontfixture::dataFolder();
        starttextlayer(640, 480, 16);
        frontfixture::useDataFolder();
        std::memset(&Front_gSettings, 0, sizeof Front_gSettings);
        Front_gSettings.language = 0;
        FeScreen_gGamma = kFeGammaDefault;
        FeScreen_gPointerOn = 0;
        Fe_gTextOn3D = 0;
        Menu_gBackground = nullptr;
        hw3dtexfreeall();
    }
    void TearDown() override {
        Mouse_Release();
        Fe_FreeFonts();
        Text_Free();
        FeScreen_Close();
        FeScreen_ResetTextures();
        InstallText_Free();
        if (Menu_gBackground)
            freemem(Menu_gBackground);
        Menu_gBackground = nullptr;
        stoptextlayer();
    }

    // The canvas selected for drawing, cleared to black.
    void openScreen() {
        FeScreen_Open(1, 1);
        ASSERT_TRUE(FeScreen_gOpen);
        FeScreen_BeginFrame();
        rec.clear();
    }

    // A 16-bit pixel of a bitmap.
    static uint16_t pixel(const WIND *w, int32_t x, int32_t y) {
        uint16_t v;
        std::memcpy(&v, w->pixels + w->rows[y] + w->columns[x], 2);
        return v;
    }

    testsupport::RastRecorder rec;
};
