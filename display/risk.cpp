// Depth sort.
#include "risk.h"

#include <climits>
#include <cstdlib>

#include "proj.h"
#include "raceview.h"

namespace {

// Sorts projected nodes by depth without comparing them: an insertion turns the mean depth of four
// vertices into a bucket index and links the node or prepared chain in front of that bucket, and
// Risk_Collect threads the filled buckets into one list. Insertions do nothing until the bucket
// tables are allocated. Nodes are linked through their own next pointers and not copied, so they
// must outlive the list. The distance test and the integer reader do not touch the buckets.
constexpr Fix16 kNearOffset = 10 * kFixOne;
constexpr int32_t kBucketShift = 15;
constexpr int32_t kNumberRun = 255;

struct Buckets {
    RenderNode **heads = nullptr;
    RenderNode **tails = nullptr;  // meaningful only while the head is not empty
};
Buckets buckets;

RenderNode **allocBuckets(const char *tag) {
    DEBUG_SOURCE();
    auto **table = static_cast<RenderNode **>(allocmem(tag, kRiskBuckets * int32_t(sizeof(RenderNode *)), 0));
    if (!table)
        FATALERROR("Risk_Init: cannot allocate %s\n", tag);
    for (int32_t b = 0; b < kRiskBuckets; ++b)
        table[b] = nullptr;
    return table;
}

// The bucket of four vertices: their mean depth, each z shifted by its depth
// shift, less (base - 10.0); -1 when out of range.
int32_t bucketOfVertices(ProjVertex *const (&v)[4], Fix16 base) {
    int64_t sum = 0;
    for (ProjVertex *p : v)
        sum += int64_t{p->z} * (int64_t{1} << (p->depthShift & 31));
    // Four vertices at 20.0 with base 6.0 give 20.0 - (6.0 - 10.0) = 24.0, bucket 48. A larger
    // base thus moves a quad to a nearer bucket, which is drawn later.
    const int64_t key = (sum >> 2) - (int64_t{base} - kNearOffset);
    if (key < 0)
        return -1;
    const int64_t bucket = key >> kBucketShift;
    return bucket < kRiskBuckets ? static_cast<int32_t>(bucket) : -1;
}

// All four vertices outside the 90-degree horizontal cone.
bool sideCulled(ProjVertex *const (&v)[4]) {
    // One vertex with |x| <= z keeps the quad. A negative z counts as outside whatever x is, since
    // |x| is at least 0.
    for (ProjVertex *p : v)
        if (!(std::llabs(p->x) > int64_t{p->z}))
            return false;
    return true;
}

// Later pushes go in front, so the tail is recorded only by the push that finds the bucket empty.
// A chain goes in whole; only its tail's next is rewritten.
void push(int32_t bucket, RenderNode *head, RenderNode *tail) {
    RenderNode *&first = buckets.heads[bucket];
    if (first) {
        tail->next = first;
    } else {
        tail->next = nullptr;
        buckets.tails[bucket] = tail;
    }
    first = head;
}

int32_t insert(ProjVertex *const (&v)[4], Fix16 base, RenderNode *head, RenderNode *tail, bool cull) {
    if (!buckets.heads || (cull && sideCulled(v)))
        return 0;
    const int32_t bucket = bucketOfVertices(v, base);
    if (bucket < 0)
        return 0;
    push(bucket, head, tail);
    return 1;
}

bool isDigitOrSign(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+'; }

// The C library's decimal conversion of the run, saturating.
int32_t convertRun(const char *run, const char *runEnd) {
    const char *p = run;
    bool negative = false;
    if (p < runEnd && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    int64_t value = 0;
    for (; p < runEnd && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Clamping to 2^31 at this point keeps the product within 64 bits and still lets
        // "-2147483648" come out exact; a positive 2^31 drops to INT32_MAX below.
        if (value > int64_t{INT32_MAX} + 1)
            value = int64_t{INT32_MAX} + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32_t>(value);
}

}  // namespace

void Risk_Init() {
    if (!buckets.heads)
        buckets.heads = allocBuckets("Head z sorting buffers");
    if (!buckets.tails)
        buckets.tails = allocBuckets("Tail z sorting buffers");
}

void Risk_Free() {
    if (buckets.heads)
        freemem(buckets.heads);
    if (buckets.tails)
        freemem(buckets.tails);
    buckets = {};
}

void Risk_Clear() {
    if (!buckets.heads)
        return;
    // The tails may stay stale, because push rewrites a tail when it finds the head empty.
    for (int32_t b = 0; b < kRiskBuckets; ++b)
        buckets.heads[b] = nullptr;
}

void Risk_Insert(RenderNode *first, RenderNode *, Fix16 base, int32_t cull) {
    for (RenderNode *node = first; node;) {
        // Read before the insertion, because push overwrites node->next.
        RenderNode *next = node->next;
        auto *quad = reinterpret_cast<RenderQuadNode *>(node);
        ProjVertex *const v[4] = {quad->v[0], quad->v[1], quad->v[2], quad->v[3]};
        insert(v, base, node, node, cull != 0);
        node = next;
    }
}

int32_t Risk_InsertList(ProjVertex *const (&v)[4], Fix16 base, RenderNode *head, RenderNode *tail, int32_t cull) {
    if (!head || !tail)
        return 0;
    return insert(v, base, head, tail, cull != 0);
}

int32_t Risk_InsertNode(ProjVertex *const (&v)[4], Fix16 base, RenderNode *node) {
    if (!node)
        return 0;
    return insert(v, base, node, node, true);
}

// Matches four vertices at this depth with base 0, but without a range check: 2.0 gives 24, while
// -11.0 gives -2, which Risk_PushBucket drops.
int32_t Risk_BucketOf(Fix16 depth) { return static_cast<int32_t>((int64_t{depth} + kNearOffset) >> kBucketShift); }

void Risk_PushBucket(int32_t bucket, RenderNode *node) {
    if (buckets.heads && node && bucket >= 0 && bucket < kRiskBuckets)
        push(bucket, node, node);
}

RenderList Risk_Collect() {
    RenderList list = {nullptr, nullptr};
    if (!buckets.heads)
        return list;
    for (int32_t b = 0; b < kRiskBuckets; ++b) {
        RenderNode *head = buckets.heads[b];
        if (!head)
            continue;
        // The loop runs from near to far, so a farther bucket goes in front of the list so far:
        // with buckets 3 and 7 filled, 7's chain leads into 3's, and 3's tail ends the list.
        if (list.head)
            buckets.tails[b]->next = list.head;
        else
            list.tail = buckets.tails[b];
        list.head = head;
    }
    return list;
}

int32_t Risk_Near2D(const Vec3 &a, const Vec3 &b, Fix16 limit) {
    const int64_t dx = std::llabs(int64_t{a.x} - b.x), dz = std::llabs(int64_t{a.z} - b.z);
    // Offsets of 30.0 and 40.0 give 40.0 + 7.5 = 47.5, an estimate of the true 50.0 without a
    // square root.
    const int64_t larger = dx > dz ? dx : dz, smaller = dx > dz ? dz : dx;
    return larger + smaller / 4 < limit ? 1 : 0;
}

int32_t Risk_ReadInt(const char **cursor, const char *end) {
    int32_t value = 0;
    Risk_NextInt(cursor, end, &value);
    return value;
}

int32_t Risk_NextInt(const char **cursor, const char *end, int32_t *value) {
    const char *p = *cursor;
    while (p < end && !isDigitOrSign(*p)) {
        if (*p++ == '/') {
            while (p < end && *p != '/')
                ++p;
            if (p < end)
                ++p;
        }
    }
    const char *run = p;
    // Signs inside a run belong to it: "12-5" is consumed whole but converts to 12, and a lone
    // sign counts as a number of value 0.
    while (p < end && isDigitOrSign(*p))
        ++p;
    *cursor = p;
    *value = convertRun(run, p - run > kNumberRun ? run + kNumberRun : p);
    return p > run ? 1 : 0;
}
