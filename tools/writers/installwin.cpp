// Writer of "install.win".
#include "installwin.h"

#include <filesystem>
#include <fstream>

namespace writers {

namespace {

// The game names folders with backslashes from the working folder; the
// settings, save, records and temporary folders are the ones the per-user
// path map sends into the per-user folder.
constexpr const char *kGameData = ".\\gamedata\\";
constexpr const char *kFeData = ".\\fedata\\pc\\";

std::string gameFolder(const char *name) { return std::string(kGameData) + name + "\\"; }
std::string feFolder(const char *name) { return std::string(kFeData) + name + "\\"; }

}  // namespace

std::string installWinText(const std::vector<std::string> &values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        text += (i < 10 ? "0" : "") + std::to_string(i) + "=" + values[i] + "\r\n";
    }
    return text;
}

std::vector<std::string> demoInstallLines() {
    std::vector<std::string> lines(31);
    lines[0] = "english";
    lines[1] = "local";
    lines[2] = gameFolder("drivers");  // driver personalities
    lines[3] = gameFolder("cars");
    lines[4] = lines[5] = lines[6] = "-";
    lines[7] = gameFolder("tracks");  // horizon and track art
    lines[8] = gameFolder("tmptrk");  // track and music copies
    lines[9] = gameFolder("tracks");  // track objects and keyframe paths
    lines[10] = gameFolder("drivers");  // computer drivers' speed files
    lines[11] = "-";
    lines[12] = gameFolder("cars");  // car data
    lines[13] = gameFolder("art");  // loading screens and race effect art
    lines[14] = gameFolder("art");  // HUD
    lines[15] = gameFolder("music");
    lines[16] = gameFolder("sound");
    lines[17] = lines[18] = lines[19] = "-";
    lines[20] = feFolder("screens");
    lines[21] = feFolder("fonts");
    lines[22] = feFolder("text");  // the text tables are opened by their bare names
    lines[23] = feFolder("save");
    lines[24] = feFolder("stats");
    lines[25] = feFolder("config");
    lines[26] = feFolder("speech");
    lines[27] = feFolder("screens");
    lines[28] = feFolder("screens");
    lines[29] = feFolder("movies");
    lines[30] = feFolder("stats\\prh");
    return lines;
}

bool writeDemoInstallWin(const std::string &root) {
    const std::vector<std::string> lines = demoInstallLines();
    std::error_code error;
    for (size_t i = 2; i < lines.size(); ++i) {
        if (lines[i].rfind(".\\", 0) != 0)
            continue;
        std::string folder = lines[i].substr(2);
        for (char &c : folder)
            if (c == '\\')
                c = '/';
        std::filesystem::create_directories(std::filesystem::path(root) / folder, error);
        if (error)
            return false;
    }
    std::ofstream out(root + "/install.win", std::ios::binary);
    out << installWinText(lines);
    return static_cast<bool>(out.flush());
}

}  // namespace writers
