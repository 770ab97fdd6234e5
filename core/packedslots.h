// Tables of callback slots kept packed from slot 0: the first empty slot
// ends the table. Shared by the tick timer and the worker.
#pragma once

#include <atomic>
#include <cstddef>

// Puts fn into the first empty slot; nothing when it is already there or
// the table is full.
template <typename Fn, size_t N>
void addPackedSlot(std::atomic<Fn> (&slots)[N], Fn fn) {
    for (auto &slot : slots) {
        Fn held = slot;
        if (held == fn)
            return;
        if (held == nullptr) {
            slot = fn;
            return;
        }
    }
}

// Removes fn and moves the later slots down one; the last becomes empty.
template <typename Fn, size_t N>
void removePackedSlot(std::atomic<Fn> (&slots)[N], Fn fn) {
    size_t i = 0;
    while (i < N && slots[i] != fn)
        ++i;
    if (i == N)
        return;
    for (; i + 1 < N; ++i)
        slots[i] = slots[i + 1].load();
    slots[N - 1] = nullptr;
}

// Calls the slots from slot 0 up to the first empty one.
template <typename Fn, size_t N>
void callPackedSlots(std::atomic<Fn> (&slots)[N]) {
    for (auto &slot : slots) {
        Fn fn = slot;
        if (fn == nullptr)
            return;
        fn();
    }
}
