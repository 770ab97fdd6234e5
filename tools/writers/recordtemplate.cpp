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
    int32_t track = 0;
    for (const char *tag : TrackTags) {
        ++track;
        // Times in 1/64 s: a lap of a little over a minute, races of five laps.
        int32_t lap = 64 * (60 + 3 * track);
        std::array<std::vector<RecordTemplateEntry>, 3> groups;
        for (int32_t group = 0; group < 3; ++group)
            for (int16_t i = 0; i < 10; ++i)
                groups[group].push_back({"Tarvex", i, (group == 0 ? lap : 5 * lap) + 64 * i, group});
        if (!writeRecordTemplate(folder + "/" + tag + ".ssf", tag, {"Tarvex", 0, lap - 64, 0}, groups))
            return false;
    }
    return true;
}

}  // namespace writers
