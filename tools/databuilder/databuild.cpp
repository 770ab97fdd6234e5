// Writes a working folder with the demo data set: gamedata/, fedata/ and
// the configuration template. Formats are added as their writers are built.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/writers/conftemplate.h"
#include "tools/writers/demomusic.h"
#include "tools/writers/demotracks.h"
#include "tools/writers/fontwriter.h"
#include "tools/writers/installwin.h"
#include "tools/writers/recordtemplate.h"
#include "tools/writers/settingswriter.h"
#include "tools/writers/shapewriter.h"
#include "tools/writers/soundbank.h"
#include "tools/writers/texturewriter.h"

namespace fs = std::filesystem;

#ifndef TARVEX_MUSIC_CACHE
#define TARVEX_MUSIC_CACHE ""
#endif

namespace {

// The builder's own build time: music cached before it is stale.
fs::file_time_type builtat() {
    std::error_code error;
    const fs::file_time_type t = fs::last_write_time(fs::read_symlink("/proc/self/exe", error), error);
    return error ? fs::file_time_type::max() : t;
}

}  // namespace

int main(int argc, char **argv) {
    // "--music FOLDER": only the demo music, into the folder (the build
    // makes it once, and every data set then copies it).
    if (argc == 3 && std::string(argv[1]) == "--music")
        return writers::writeDemoMusicFiles(argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER | --music FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    std::error_code error;
    for (const char *folder : {"gamedata", "fedata", "fedata/pc/stats", "fedata/pc/fonts"}) {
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
    if (!writers::writeDemoInstallWin(root.string()) || !writers::writeDemoSettings(root.string())) {
        std::fprintf(stderr, "%s: cannot write install.win and config.dat in %s\n", argv[0], root.c_str());
        return 1;
    }
    const std::string statsFolder = (root / "fedata/pc/stats").string();
    if (!writers::writeDemoRecordTemplates(statsFolder)) {
        std::fprintf(stderr, "%s: cannot write the records templates in %s\n", argv[0], statsFolder.c_str());
        return 1;
    }
    if (!writers::writeDemoShapeFiles(root.string())) {
        std::fprintf(stderr, "%s: cannot write the shape files in %s\n", argv[0], root.c_str());
        return 1;
    }
    if (!writers::writeDemoCarArt((root / "gamedata/cars").string())) {
        std::fprintf(stderr, "%s: cannot write the car art in %s\n", argv[0], (root / "gamedata/cars").c_str());
        return 1;
    }
    if (!writers::writeDemoTracks(root.string())) {
        std::fprintf(stderr, "%s: cannot write the tracks in %s\n", argv[0], root.c_str());
        return 1;
    }
    std::string fontError;
    if (!writers::writeDemoFonts((root / "fedata/pc/fonts").string(), writers::kDejaVuFolder, fontError)) {
        std::fprintf(stderr, "%s: fonts: %s\n", argv[0], fontError.c_str());
        return 1;
    }
    if (!writers::writeDemoSoundBanks(root.string())) {
        std::fprintf(stderr, "%s: cannot write the sound banks in %s\n", argv[0], root.c_str());
        return 1;
    }
    if (!writers::writeDemoMusic(root.string(), TARVEX_MUSIC_CACHE, builtat())) {
        std::fprintf(stderr, "%s: cannot write the music streams in %s\n", argv[0], root.c_str());
        return 1;
    }
    return 0;
}
