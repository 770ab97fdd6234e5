/*
 * Turns a list of races into text of exactly 450 lines, filling up with zero entries and leaving
 * out entries past the 450th, then saves it under a path. The demo call passes an empty list
 * sixteen times, once for each track and direction.
 */
#include "tools/writers/historytemplate.h"

#include <cstdio>
#include <fstream>

namespace writers {

namespace {

constexpr size_t kEntries = 450;

}  // namespace

std::string historyTemplateText(const std::vector<HistoryTemplateEntry> &entries) {
    std::string text;
    for (size_t i = 0; i < kEntries; ++i) {
        const HistoryTemplateEntry e = i < entries.size() ? entries[i] : HistoryTemplateEntry{};
        text += std::to_string(e.car) + " " + std::to_string(e.laps) + " " + std::to_string(e.counter) + " " +
                std::to_string(e.bestLap) + " " + std::to_string(e.raceTime) + " " + std::to_string(e.topSpeed) +
                "\r\n";
    }
    return text;
}

bool writeHistoryTemplate(const std::string &path, const std::vector<HistoryTemplateEntry> &entries) {
    // Binary mode keeps the "\r\n" written above as two bytes on platforms that translate
    // newlines.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << historyTemplateText(entries);
    return static_cast<bool>(out);
}

bool writeDemoHistoryTemplates(const std::string &folder) {
    for (int32_t track = 1; track <= 8; ++track)
        for (const char *direction : {"", "b"}) {
            char name[32];
            // Track 3 with "b" gives "bprh03.ssf".
            std::snprintf(name, sizeof name, "%sprh%02d.ssf", direction, track);
            if (!writeHistoryTemplate(folder + "/" + name, {}))
                return false;
        }
    return true;
}

}  // namespace writers
