// Time-ordered callback lists: each simulation tick runs "Sc64" and every
// second tick "Sc32", calling every car's operations in the order of their
// keys (lower first; equal keys in insertion order).
#pragma once

#include <cstdint>

struct ScheduleEntry;
using ScheduleCallback = void (*)(void *object, ScheduleEntry *entry);

struct ScheduleEntry {
    int32_t key;  // kScheduleFreeKey marks a free entry
    ScheduleCallback callback;
    void *object;
    int32_t spare;
};

inline constexpr int32_t kScheduleFreeKey = 32766;

// One allocation named by the tag: the header, then capacity entries and one
// more, so that one entry past the last always exists.
struct Schedule {
    int32_t capacity;
    int32_t count;
    ScheduleEntry *entries;
};

Schedule *Schedule_Create(const char *tag, int32_t capacity);
// A full schedule is a fatal error.
void Schedule_Insert(Schedule *list, ScheduleCallback callback, void *object, int32_t key);
// Removes the first entry of the callback and object; a missing one changes nothing.
void Schedule_Remove(Schedule *list, ScheduleCallback callback, void *object);
// Calls every entry in order, re-reading the count at every step.
void Schedule_Run(Schedule *list);
void Schedule_Free(Schedule *list);

// Whether an object's update is due in this run, from its class and
// distance; also its level's updates per 32 runs, period and 1/updates.
int32_t Schedule_Due(int32_t phase, int32_t objectClass, int32_t distance, int32_t step, int32_t *updates,
                     int32_t *period, int32_t *reciprocal);
