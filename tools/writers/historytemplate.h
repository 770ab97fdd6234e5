// Writer of the race-history templates ".ssf": the text from which the game
// creates a track's 9,020-byte race-history file in each direction.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// One race of a car: the six fields of a template line.
struct HistoryTemplateEntry {
    int32_t car = 0;
    int32_t laps = 0;
    int32_t counter = 0;
    int32_t bestLap = 0;  // 1/64 s; 0 marks no race
    int32_t raceTime = 0;  // 1/64 s
    int32_t topSpeed = 0;  // 16.16 metres per second
};

// 450 lines of six integers: the given entries first, the rest zero.
std::string historyTemplateText(const std::vector<HistoryTemplateEntry> &entries);

bool writeHistoryTemplate(const std::string &path, const std::vector<HistoryTemplateEntry> &entries);

// The demo templates of the eight tracks in both directions,
// "prh01.ssf" ... "prh08.ssf" and "bprh01.ssf" ... in folder: no races yet,
// so each player's history is their own.
bool writeDemoHistoryTemplates(const std::string &folder);

}  // namespace writers
