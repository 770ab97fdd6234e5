// Time-ordered callback lists and the update rates by distance.
#include "schedule.h"

#include <algorithm>

#include "core/core.h"
#include "sim.h"

namespace {

// Keeps callbacks in an array sorted by key, calls them front to back, and picks from two tables
// how often an object is updated. Insert and Remove shift entries so that the used ones stay
// packed below the count, which Run relies on, while unused slots hold the free key. The due test
// is separate from the lists and reads only its arguments, the tables and the tick.
struct RateLevel {
    int32_t updates;  // per 32 runs
    int32_t period;  // runs
    int32_t reciprocal;  // 1 / updates, 16.16
    int32_t phaseMask;
};

constexpr RateLevel kRateLevels[7] = {
    {0, 32, 0, 63},  {1, 32, 65536, 31}, {2, 16, 32768, 15}, {4, 8, 16384, 7},
    {8, 4, 8192, 3}, {16, 2, 4096, 1},   {32, 1, 2048, 0},
};

constexpr int32_t kBuckets = 20;
constexpr int32_t kClasses = 4;

// Rate level by object class and distance bucket (16 world units a bucket).
constexpr int8_t kClassLevels[kClasses][kBuckets] = {
    {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3},  // computer drivers' lanes
    {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},  // computer drivers' model
    {6, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
    {6, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},  // ground contact
};

}  // namespace

Schedule *Schedule_Create(const char *tag, int32_t capacity) {
    capacity = std::max(capacity, 0);
    int32_t bytes = static_cast<int32_t>(sizeof(Schedule) + sizeof(ScheduleEntry) * (capacity + 1));
    DEBUG_SOURCE();
    auto *list = static_cast<Schedule *>(allocmem(tag, bytes, 0));
    if (!list)
        FATALERROR("Schedule_Create: NO MEMORY FOR %s", tag);
    list->capacity = capacity;
    list->count = 0;
    list->entries = reinterpret_cast<ScheduleEntry *>(list + 1);
    for (int32_t i = 0; i <= capacity; ++i)
        list->entries[i] = {kScheduleFreeKey, nullptr, nullptr, 0};
    return list;
}

void Schedule_Insert(Schedule *list, ScheduleCallback callback, void *object, int32_t key) {
    if (list->count >= list->capacity)
        FATALERROR("Schedule_Insert: SCHEDULE FULL (%d ENTRIES)", list->capacity);
    ++list->count;
    int32_t place = list->count - 1;
    for (int32_t i = 0; i < list->count; ++i) {
        // Only a strictly greater key stops the search: inserting 8 into 8, 100 gives place 1,
        // behind the equal key. With no greater key the place stays the new last slot.
        if (list->entries[i].key > key) {
            place = i;
            break;
        }
    }
    std::move_backward(list->entries + place, list->entries + list->count - 1, list->entries + list->count);
    list->entries[place] = {key, callback, object, 0};
}

void Schedule_Remove(Schedule *list, ScheduleCallback callback, void *object) {
    for (int32_t i = 0; i < list->count; ++i) {
        ScheduleEntry &entry = list->entries[i];
        if (entry.callback != callback || entry.object != object)
            continue;
        std::move(list->entries + i + 1, list->entries + list->count, list->entries + i);
        list->entries[list->count - 1] = {kScheduleFreeKey, nullptr, nullptr, 0};
        --list->count;
        return;
    }
}

void Schedule_Run(Schedule *list) {
    for (int32_t i = 0; i < list->count; ++i) {
        // The callback receives the slot itself, so a kept pointer does not follow its entry when
        // Insert or Remove shifts the array.
        ScheduleEntry &entry = list->entries[i];
        if (entry.callback)
            entry.callback(entry.object, &entry);
    }
}

void Schedule_Free(Schedule *list) {
    if (list)
        freemem(list);
}

int32_t Schedule_Due(int32_t phase, int32_t objectClass, int32_t distance, int32_t step, int32_t *updates,
                     int32_t *period, int32_t *reciprocal) {
    // The distance is 16.16, so the shift by 20 divides by 16 units: 200.0 falls in bucket 12,
    // which for class 1 gives level 5, 16 updates. Negative distances use bucket 0, those from 304
    // units on the last.
    int32_t bucket = std::clamp(distance >> 20, 0, kBuckets - 1);
    const RateLevel &level = kRateLevels[kClassLevels[std::clamp(objectClass, 0, kClasses - 1)][bucket]];
    if (updates)
        *updates = level.updates;
    if (period)
        *period = level.period;
    if (reciprocal)
        *reciprocal = level.reciprocal;
    // At tick 0 the mask is 0, so the answer is yes for every phase and level.
    int32_t mask = Sim_gTick == 0 ? 0 : level.phaseMask;
    uint32_t run = static_cast<uint32_t>(Sim_gTick / 2) + static_cast<uint32_t>(phase) * static_cast<uint32_t>(step);
    // Due when all masked bits are set: with mask 3 and phase * step = 1 that is at ticks 4 and 5,
    // then 12 and 13. Other phases move the due runs and so spread the work.
    return (run & static_cast<uint32_t>(mask)) == static_cast<uint32_t>(mask) ? 1 : 0;
}
