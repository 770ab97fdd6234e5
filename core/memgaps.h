// The free gaps of a heap, for first-fit placement without walking the block
// list. Each block of the heap is an item, kept in list (address) order with
// the free bytes between the end of the block before it and its own start.
// The items lie in chunks of up to 32 whose largest gaps sit side by side, so
// a search reads those figures and one chunk's gaps, all of them contiguous,
// instead of following the list from header to header.
//
// Only the memory manager uses it; items are its header numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GapTable {
public:
    static constexpr int32_t kNone = -1;

    // Room for items 0 .. capacity - 1, none of them in the table.
    void reset(int32_t capacity);

    bool contains(int32_t item) const {
        return item >= 0 && size_t(item) < where_.size() && where_[size_t(item)].chunk != kNone;
    }
    // Puts item directly after `after` in the order (kNone: first) and sets
    // the gap of the item after it, which shrank, to nextgap.
    void insert(int32_t item, int32_t after, uint32_t gap, uint32_t nextgap);
    // Takes item out and sets the gap of the item after it, which grew.
    void erase(int32_t item, uint32_t nextgap);
    void setgap(int32_t item, uint32_t gap);

    // The first (last) item in the order whose gap is at least `atleast`.
    int32_t lowest(uint32_t atleast) const;
    int32_t highest(uint32_t atleast) const;

private:
    static constexpr int32_t kChunk = 32;

    struct Chunk {
        int32_t count = 0;
        uint32_t gap[kChunk] = {};
        int32_t item[kChunk] = {};
    };
    struct Place {
        int32_t chunk = kNone;
        int32_t pos = 0;
    };

    int32_t newchunk();
    size_t rank(int32_t chunk) const;
    void moveitems(int32_t to, int32_t topos, int32_t from, int32_t frompos, int32_t n);
    void rescan(int32_t chunk);
    void setgapat(int32_t chunk, int32_t pos, uint32_t gap);
    void setnextgap(int32_t chunk, int32_t pos, uint32_t gap);
    int32_t split(int32_t chunk);
    void mergenext(int32_t chunk);

    std::vector<Chunk> chunks_;
    std::vector<uint32_t> most_;  // per chunk: its largest gap
    std::vector<int32_t> order_;  // chunk numbers in address order
    std::vector<int32_t> spare_;  // chunk numbers not in the order
    std::vector<Place> where_;  // per item
};
