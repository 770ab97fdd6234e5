// Writer of the records templates ".ssf": the text from which the game
// rebuilds a track's 620-byte records file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct RecordTemplateEntry {
    std::string name;  // at most 9 characters
    int16_t car = 0;
    int32_t time = 0;  // 1/64 s
    int32_t flag = 0;
};

// A title line, a count line, the best-lap heading and entry, then three
// headed groups of up to ten entries. Missing entries are written as "-":
// an empty name line would be skipped as white space by the reader.
std::string recordTemplateText(const std::string &title, const RecordTemplateEntry &best,
                               const std::array<std::vector<RecordTemplateEntry>, 3> &groups);

bool writeRecordTemplate(const std::string &path, const std::string &title, const RecordTemplateEntry &best,
                         const std::array<std::vector<RecordTemplateEntry>, 3> &groups);

// The demo templates of the eight tracks, "<tag>.ssf" in folder.
bool writeDemoRecordTemplates(const std::string &folder);

}  // namespace writers
