#include "tools/writers/recordtemplate.h"

#include <fstream>

namespace writers {

namespace {

const char *const TrackTags[] = {"oval", "oz", "last", "nort", "pac", "med", "myst", "mono"};
const char *const GroupHeadings[] = {"Top ten laps", "Top ten races", "Top ten knockouts"};

std::string entryText(const RecordTemplateEntry &entry) {
    return entry.name.substr(0, 9) + "\n" + std::to_string(entry.car) + "\n" + std::to_string(entry.time) + "\n" +
           std::to_string(entry.flag) + "\n";
}

}  // namespace

std::string recordTemplateText(const std::string &title, const RecordTemplateEntry &best,
                               const std::array<std::vector<RecordTemplateEntry>, 3> &groups) {
    std::string text = title + "\n" + std::to_string(1 + 3 * 10) + "\nBest lap\n" + entryText(best);
    for (size_t group = 0; group < groups.size(); ++group) {
        text += std::string(GroupHeadings[group]) + "\n";
        for (size_t i = 0; i < 10; ++i)
            text += entryText(i < groups[group].size() ? groups[group][i] : RecordTemplateEntry{"-"});
    }
    return text;
}

bool writeRecordTemplate(const std::string &path, const std::string &title, const RecordTemplateEntry &best,
                         const std::array<std::vector<RecordTemplateEntry>, 3> &groups) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << recordTemplateText(title, best, groups);
    return static_cast<bool>(out);
}

bool writeDemoRecordTemplates(const std::string &folder) {
    int32_t slot = 0;
    for (const char *tag : TrackTags) {
        // Times in 1/64 s, from races of the demo field on the oval: the
        // racing line laps it in a little over 70 s and wins 2 laps in about
        // 9,200 ticks. The top ten of 2, 4 and 8 laps (lap kinds 0, 1, 2)
        // spread like such a field, so that a good race enters them; the
        // best lap is just above the racing line's. Driving mode 1, the
        // default, for every entry.
        const int32_t lap = 4600 + 192 * slot++;
        std::array<std::vector<RecordTemplateEntry>, 3> groups;
        const int32_t laps[] = {2, 4, 8};
        for (int32_t group = 0; group < 3; ++group)
            for (int16_t i = 0; i < 10; ++i)
                groups[size_t(group)].push_back({"Tarvex", i, laps[group] * (lap + 64 * i), 1});
        if (!writeRecordTemplate(folder + "/" + tag + ".ssf", tag, {"Tarvex", 0, lap - 64, 1}, groups))
            return false;
    }
    return true;
}

}  // namespace writers
