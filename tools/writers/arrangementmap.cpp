/*
 * Lays a map out in memory as a 12-byte header, fixed-size node records, the section table and one
 * 4-byte offset per node, then saves that image in one call.
 */
#include "tools/writers/arrangementmap.h"

#include <cstring>

#include "core/core.h"
#include "tools/writers/bytebuffer.h"

namespace writers {

std::vector<uint8_t> arrangementMapBytes(const ArrangementMap &map) {
    // Four leading bytes, then room for eight branches of three: 4 + 8 * 3 = 28.
    constexpr size_t kNode = 28;
    std::vector<uint8_t> v(12 + kNode * map.nodes.size(), 0);
    std::memcpy(v.data(), "PFDx", 4);
    v[4] = map.version;
    v[5] = map.startNode;
    v[6] = static_cast<uint8_t>(map.nodes.size());
    v[7] = map.sections;
    v[11] = static_cast<uint8_t>(map.table.size());
    for (size_t i = 0; i < map.nodes.size(); ++i) {
        const MapNode &n = map.nodes[i];
        uint8_t *b = v.data() + 12 + kNode * i;
        b[0] = n.row;
        b[1] = static_cast<uint8_t>(n.branches.size());
        for (size_t k = 0; k < n.branches.size() && k < 8; ++k) {
            b[4 + 3 * k] = n.branches[k].low;
            b[5 + 3 * k] = n.branches[k].high;
            b[6 + 3 * k] = n.branches[k].next;
        }
    }
    // Each row takes exactly `sections` bytes: short rows are filled with 0, longer ones cut.
    for (const auto &row : map.table)
        for (uint8_t s = 0; s < map.sections; ++s)
            v.push_back(s < row.size() ? row[s] : 0);
    for (const MapNode &n : map.nodes) {
        // Grow first, then take the pointer, since resizing may move the buffer.
        v.resize(v.size() + 4);
        putbigendian(v.data() + v.size() - 4, static_cast<uint32_t>(n.offset), 4);
    }
    return v;
}

bool writeArrangementMap(const std::string &path, const ArrangementMap &map) {
    return saveBytes(path, arrangementMapBytes(map));
}

}  // namespace writers
