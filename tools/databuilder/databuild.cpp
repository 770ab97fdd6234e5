// Writes a working folder with the demo data set: gamedata/, fedata/ and
// the configuration template. Formats are added as their writers are built.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/writers/aiwriter.h"
#include "tools/writers/carwriter.h"
#include "tools/writers/conftemplate.h"
#include "tools/writers/dctmovie.h"
#include "tools/writers/demomusic.h"
#include "tools/writers/demotracks.h"
#include "tools/writers/fontwriter.h"
#include "tools/writers/historytemplate.h"
#include "tools/writers/hudwriter.h"
#include "tools/writers/installwin.h"
#include "tools/writers/loadingart.h"
#include "tools/writers/racesounds.h"
#include "tools/writers/recordtemplate.h"
#include "tools/writers/screenart.h"
#include "tools/writers/settingswriter.h"
#include "tools/writers/shapewriter.h"
#include "tools/writers/showroomart.h"
#include "tools/writers/skywriter.h"
#include "tools/writers/soundbank.h"
#include "tools/writers/speech.h"
#include "tools/writers/texttable.h"
#include "tools/writers/texturewriter.h"

namespace fs = std::filesystem;

// Makes the folders, then runs the writers one after another and stops at the first that fails.
// The exit status is 0 for a full data set, 1 for a failed step and 2 for a wrong call. Files
// written before a failure stay where they are, so a caller must look at the status before using
// the folder; currentFolder in the demo data code does so and removes a half-written one.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    std::error_code error;
    // Missing parents are made too, and a folder that is already there is no error, so the tool
    // can run again over an earlier output. The call reports through the error code and doesn't
    // throw for a file system fault, which is why the code is tested after each folder.
    for (const char *folder : {"gamedata", "fedata", "fedata/pc/stats", "fedata/pc/stats/prh", "fedata/pc/fonts"}) {
        fs::create_directories(root / folder, error);
        if (error) {
            std::fprintf(stderr, "%s: cannot create %s: %s\n", argv[0], (root / folder).c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    const std::string templatePath = (root / "tarvex.conf.template").string();
    if (!writers::writeConfigTemplate(templatePath)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], templatePath.c_str());
        return 1;
    }
    // The demo data code takes the time of install.win as the age of the whole set and compares it
    // with the builder's own time, so this file must be written anew on each run. The second
    // writer isn't tried when the first fails, and the one message stands for both files.
    if (!writers::writeDemoInstallWin(root.string()) || !writers::writeDemoSettings(root.string())) {
        std::fprintf(stderr, "%s: cannot write install.win and config.dat in %s\n", argv[0], root.c_str());
        return 1;
    }
    // Both template writers are given a folder that the loop above has made, the history templates
    // the "prh" folder inside the first.
    const std::string statsFolder = (root / "fedata/pc/stats").string();
    if (!writers::writeDemoRecordTemplates(statsFolder) || !writers::writeDemoHistoryTemplates(statsFolder + "/prh")) {
        std::fprintf(stderr, "%s: cannot write the records and history templates in %s\n", argv[0],
                     statsFolder.c_str());
        return 1;
    }
    // This writer, like many below, is given the root and finds its own place under it.
    if (!writers::writeDemoShapeFiles(root.string())) {
        std::fprintf(stderr, "%s: cannot write the shape files in %s\n", argv[0], root.c_str());
        return 1;
    }
    if (!writers::writeDemoHud(root.string())) {
        std::fprintf(stderr, "%s: cannot write the HUD files in %s\n", argv[0], root.c_str());
        return 1;
    }
    // The two car writers are given the cars folder itself instead of the root. Art and archive
    // are separate steps with their own messages, so the output tells which of them failed.
    if (!writers::writeDemoCarArt((root / "gamedata/cars").string())) {
        std::fprintf(stderr, "%s: cannot write the car art in %s\n", argv[0], (root / "gamedata/cars").c_str());
        return 1;
    }
    if (!writers::writeDemoCarArchive((root / "gamedata/cars").string())) {
        std::fprintf(stderr, "%s: cannot write the car archive in %s\n", argv[0], (root / "gamedata/cars").c_str());
        return 1;
    }
    if (!writers::writeDemoTracks(root.string())) {
        std::fprintf(stderr, "%s: cannot write the tracks in %s\n", argv[0], root.c_str());
        return 1;
    }
    if (!writers::writeDemoDriverFiles(root.string())) {
        std::fprintf(stderr, "%s: cannot write the computer drivers' files in %s\n", argv[0], root.c_str());
        return 1;
    }
    if (!writers::writeDemoSkies(root.string())) {
        std::fprintf(stderr, "%s: cannot write the skies in %s\n", argv[0], root.c_str());
        return 1;
    }
    // The writers that take an error string explain a failure themselves, and their reason is
    // printed after a short word for the step. Each such step has its own string, so a message
    // can't be left over from an earlier one.
    std::string fontError;
    if (!writers::writeDemoFonts((root / "fedata/pc/fonts").string(), writers::kDejaVuFolder, fontError)) {
        std::fprintf(stderr, "%s: fonts: %s\n", argv[0], fontError.c_str());
        return 1;
    }
    // The three sound writers share one message, so it is also printed when the race sounds or the
    // speech fail. They run from left to right, and those after a failure are skipped.
    if (!writers::writeDemoSoundBanks(root.string()) || !writers::writeDemoRaceSounds(root.string()) ||
        !writers::writeDemoSpeech(root.string())) {
        std::fprintf(stderr, "%s: cannot write the sound banks in %s\n", argv[0], root.c_str());
        return 1;
    }
    if (!writers::writeDemoMusic(root.string())) {
        std::fprintf(stderr, "%s: cannot write the music streams in %s\n", argv[0], root.c_str());
        return 1;
    }
    if (!writers::writeDemoMovies(root.string()) || !writers::writeCarMovies(root.string())) {
        std::fprintf(stderr, "%s: cannot write the movies in %s\n", argv[0], root.c_str());
        return 1;
    }
    // The screens and the loading pictures are given the same font folder as the fonts above.
    std::string artError;
    if (!writers::writeDemoScreenArt(root.string(), writers::kDejaVuFolder, artError)) {
        std::fprintf(stderr, "%s: screens: %s\n", argv[0], artError.c_str());
        return 1;
    }
    std::string loadingError;
    if (!writers::writeDemoLoadingArt(root.string(), writers::kDejaVuFolder, loadingError)) {
        std::fprintf(stderr, "%s: loading pictures: %s\n", argv[0], loadingError.c_str());
        return 1;
    }
    std::string showroomError;
    if (!writers::writeDemoShowroom(root.string(), showroomError)) {
        std::fprintf(stderr, "%s: showroom: %s\n", argv[0], showroomError.c_str());
        return 1;
    }
    std::string textError;
    if (!writers::writeDemoTextTables(root.string(), textError)) {
        std::fprintf(stderr, "%s: texts: %s\n", argv[0], textError.c_str());
        return 1;
    }
    // Reached when every writer has succeeded; currentFolder moves a new set into place on the
    // strength of this status.
    return 0;
}
