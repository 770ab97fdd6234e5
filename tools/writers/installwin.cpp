// Writer of "install.win".
#include "installwin.h"

#include <filesystem>
#include <fstream>

namespace writers {

namespace {

// The game names folders with backslashes from the working folder; the
// settings, save, records and temporary folders are the ones the per-user
// path map sends into the per-user folder. "-" marks a line the game does
// not read.
constexpr const char *kDemoLines[] = {
    "english",
    "local",
    ".\\gamedata\\drivers\\",  // 2 driver personalities
    ".\\gamedata\\cars\\",  // 3 cars
    "-",
    "-",
    "-",
    ".\\gamedata\\tracks\\",  // 7 horizon and track art
    ".\\gamedata\\tmptrk\\",  // 8 track and music copies
    ".\\gamedata\\tracks\\",  // 9 track objects and keyframe paths
    ".\\gamedata\\drivers\\",  // 10 computer drivers' speed files
    "-",
    ".\\gamedata\\cars\\",  // 12 car data
    ".\\gamedata\\art\\",  // 13 loading screens and race effect art
    ".\\gamedata\\art\\",  // 14 HUD
    ".\\gamedata\\music\\",  // 15
    ".\\gamedata\\sound\\",  // 16
    "-",
    "-",
    "-",
    ".\\fedata\\pc\\screens\\",  // 20
    ".\\fedata\\pc\\fonts\\",  // 21
    ".\\fedata\\pc\\text\\",  // 22 the text tables are opened by their bare names
    ".\\fedata\\pc\\save\\",  // 23
    ".\\fedata\\pc\\stats\\",  // 24 records
    ".\\fedata\\pc\\config\\",  // 25 settings
    ".\\fedata\\pc\\speech\\",  // 26
    ".\\fedata\\pc\\screens\\",  // 27
    ".\\fedata\\pc\\screens\\",  // 28
    ".\\fedata\\pc\\movies\\",  // 29
    ".\\fedata\\pc\\stats\\prh\\",  // 30 race history
};

}  // namespace

std::string installWinText(const std::vector<std::string> &values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        const char label[4] = {static_cast<char>('0' + i / 10 % 10), static_cast<char>('0' + i % 10), '=', 0};
        text.append(label).append(values[i]).append("\r\n");
    }
    return text;
}

std::vector<std::string> demoInstallLines() { return {std::begin(kDemoLines), std::end(kDemoLines)}; }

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
