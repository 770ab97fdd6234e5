#include "memgaps.h"

#include <algorithm>

void GapTable::reset(int32_t capacity) {
    chunks_.clear();
    most_.clear();
    order_.clear();
    spare_.clear();
    where_.assign(size_t(std::max(capacity, 0)), Place{});
}

int32_t GapTable::newchunk() {
    if (!spare_.empty()) {
        const int32_t c = spare_.back();
        spare_.pop_back();
        chunks_[size_t(c)].count = 0;
        most_[size_t(c)] = 0;
        return c;
    }
    chunks_.emplace_back();
    most_.push_back(0);
    return int32_t(chunks_.size() - 1);
}

// The chunk's index in the order.
size_t GapTable::rank(int32_t chunk) const {
    return size_t(std::find(order_.begin(), order_.end(), chunk) - order_.begin());
}

// Copies n items with their gaps, lowest first (so to may overlap from from
// below) or highest first (to above from), and records their new places.
void GapTable::moveitems(int32_t to, int32_t topos, int32_t from, int32_t frompos, int32_t n) {
    Chunk &t = chunks_[size_t(to)];
    const Chunk &f = chunks_[size_t(from)];
    auto one = [&](int32_t i) {
        t.gap[topos + i] = f.gap[frompos + i];
        t.item[topos + i] = f.item[frompos + i];
        where_[size_t(f.item[frompos + i])] = Place{to, topos + i};
    };
    if (to == from && topos > frompos)
        for (int32_t i = n; i-- > 0;)
            one(i);
    else
        for (int32_t i = 0; i < n; ++i)
            one(i);
}

void GapTable::rescan(int32_t chunk) {
    const Chunk &c = chunks_[size_t(chunk)];
    most_[size_t(chunk)] = c.count ? *std::max_element(c.gap, c.gap + c.count) : 0;
}

void GapTable::setgapat(int32_t chunk, int32_t pos, uint32_t gap) {
    uint32_t &slot = chunks_[size_t(chunk)].gap[pos];
    uint32_t &most = most_[size_t(chunk)];
    const uint32_t old = slot;
    slot = gap;
    if (gap > most)
        most = gap;
    else if (old == most && gap < old)
        rescan(chunk);
}

// The item after position pos of chunk: the next position, or the first of
// the next non-empty chunk; there is none after the last item.
void GapTable::setnextgap(int32_t chunk, int32_t pos, uint32_t gap) {
    if (pos + 1 < chunks_[size_t(chunk)].count) {
        setgapat(chunk, pos + 1, gap);
        return;
    }
    for (size_t at = rank(chunk) + 1; at < order_.size(); ++at)
        if (chunks_[size_t(order_[at])].count) {
            setgapat(order_[at], 0, gap);
            return;
        }
}

// Moves the upper half of a full chunk into a new one after it; returns it.
int32_t GapTable::split(int32_t chunk) {
    const int32_t fresh = newchunk();
    const int32_t keep = chunks_[size_t(chunk)].count / 2, moved = chunks_[size_t(chunk)].count - keep;
    moveitems(fresh, 0, chunk, keep, moved);
    chunks_[size_t(fresh)].count = moved;
    chunks_[size_t(chunk)].count = keep;
    rescan(chunk);
    rescan(fresh);
    order_.insert(order_.begin() + std::ptrdiff_t(rank(chunk)) + 1, fresh);
    return fresh;
}

// Takes the next chunk's items into this one when both fit in half a chunk,
// so erasing never leaves a long run of nearly empty chunks.
void GapTable::mergenext(int32_t chunk) {
    const size_t at = rank(chunk);
    if (at + 1 >= order_.size())
        return;
    const int32_t next = order_[at + 1];
    Chunk &into = chunks_[size_t(chunk)];
    const int32_t n = chunks_[size_t(next)].count;
    if (into.count + n > kChunk / 2)
        return;
    moveitems(chunk, into.count, next, 0, n);
    into.count += n;
    most_[size_t(chunk)] = std::max(most_[size_t(chunk)], most_[size_t(next)]);
    order_.erase(order_.begin() + std::ptrdiff_t(at) + 1);
    spare_.push_back(next);
}

void GapTable::insert(int32_t item, int32_t after, uint32_t gap, uint32_t nextgap) {
    int32_t chunk, pos;
    if (after == kNone) {
        if (order_.empty())
            order_.push_back(newchunk());
        chunk = order_.front();
        pos = 0;
    } else {
        chunk = where_[size_t(after)].chunk;
        pos = where_[size_t(after)].pos + 1;
    }
    if (chunks_[size_t(chunk)].count == kChunk) {
        const int32_t upper = split(chunk);
        const int32_t kept = chunks_[size_t(chunk)].count;
        if (pos > kept) {
            chunk = upper;
            pos -= kept;
        }
    }
    Chunk &c = chunks_[size_t(chunk)];
    moveitems(chunk, pos + 1, chunk, pos, c.count - pos);
    c.gap[pos] = gap;
    c.item[pos] = item;
    ++c.count;
    where_[size_t(item)] = Place{chunk, pos};
    most_[size_t(chunk)] = std::max(most_[size_t(chunk)], gap);
    setnextgap(chunk, pos, nextgap);
}

void GapTable::erase(int32_t item, uint32_t nextgap) {
    const Place p = where_[size_t(item)];
    // The next item's gap swallows this one's: set it while p still names
    // the erased item.
    setnextgap(p.chunk, p.pos, nextgap);
    Chunk &c = chunks_[size_t(p.chunk)];
    const uint32_t gap = c.gap[p.pos];
    moveitems(p.chunk, p.pos, p.chunk, p.pos + 1, c.count - p.pos - 1);
    --c.count;
    where_[size_t(item)] = Place{};
    if (gap == most_[size_t(p.chunk)])
        rescan(p.chunk);
    if (c.count == 0 && order_.size() > 1) {
        order_.erase(order_.begin() + std::ptrdiff_t(rank(p.chunk)));
        spare_.push_back(p.chunk);
    } else if (c.count < kChunk / 4) {
        mergenext(p.chunk);
    }
}

void GapTable::setgap(int32_t item, uint32_t gap) {
    const Place p = where_[size_t(item)];
    setgapat(p.chunk, p.pos, gap);
}

int32_t GapTable::lowest(uint32_t atleast) const {
    for (const int32_t chunk : order_) {
        if (most_[size_t(chunk)] < atleast)
            continue;
        const Chunk &c = chunks_[size_t(chunk)];
        for (int32_t i = 0; i < c.count; ++i)
            if (c.gap[i] >= atleast)
                return c.item[i];
    }
    return kNone;
}

int32_t GapTable::highest(uint32_t atleast) const {
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        if (most_[size_t(*it)] < atleast)
            continue;
        const Chunk &c = chunks_[size_t(*it)];
        for (int32_t i = c.count; i-- > 0;)
            if (c.gap[i] >= atleast)
                return c.item[i];
    }
    return kNone;
}
