// Writer of arrangement maps ("PFDx"): the nodes (sections of a music
// stream file) with their level branches, the section table that turns a
// requested section into a node, and each node's offset in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct MapBranch {
    uint8_t low, high, next;
};

struct MapNode {
    uint8_t row = 0;
    std::vector<MapBranch> branches;  // at most 8
    int32_t offset = 0;  // byte offset of its section in the stream file
};

struct ArrangementMap {
    uint8_t version = 0;
    uint8_t startNode = 0;
    std::vector<MapNode> nodes;
    uint8_t sections = 0;
    // rows x sections: the node each requested section goes to.
    std::vector<std::vector<uint8_t>> table;
};

std::vector<uint8_t> arrangementMapBytes(const ArrangementMap &map);
bool writeArrangementMap(const std::string &path, const ArrangementMap &map);

}  // namespace writers
