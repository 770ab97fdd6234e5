// A scripted player for the front end's loops. The loops poll the task list
// once a pass (through the audio service), so a polled task plays the
// script: steps that queue keys, move the pointer or look at the canvas.
//
// A player answers what the screen shows: a key step waits until a frame
// has been presented since the previous step and the screen has then looked
// for a key and found none (the next screen stands, with its loading and
// slides done and its keys flushed), and then its gap of ticks more.
// A timed step waits only its gap. With a fake clock the task moves the
// tick counter one tick on at every poll, so a script plays the same way
// every time; a script that runs far past its last step ends the program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "core/core.h"
#include "frontend/frontend.h"

namespace menuscript {

// Ticks between scripted keys unless a step says otherwise: more than the
// 15 ticks a screen waits between keys.
inline constexpr uint32_t kGap = 20;

// Queues a key as the window thread would: a character, or one of the
// front end's key codes (an extended code carries its scan code).
inline void queueKey(int32_t code) {
    int32_t scan = 0;
    switch (code) {
    case 13: scan = 0x1C; break;
    case 27: scan = 0x01; break;
    case 8: scan = 0x0E; break;
    case 9: scan = 0x0F; break;
    default: scan = code > 0xFF ? code >> 8 : 0; break;
    }
    keyqueueput(code, scan, code > 0xFF ? 1 : 0);
}

class Script {
public:
    // frames: how many frames have been presented so far. fakeClock: the
    // task moves the tick counter (no timer runs).
    Script(std::function<uint64_t()> frames, bool fakeClock) : frames_(std::move(frames)), fakeClock_(fakeClock) {}
    ~Script() { stop(); }
    Script(const Script &) = delete;
    Script &operator=(const Script &) = delete;

    // A key once a frame has shown after the previous step, and gap ticks more.
    Script &key(int32_t code, uint32_t gap = kGap) {
        add(true, gap, [code] { queueKey(code); });
        steps_.back().newScreen = true;
        return *this;
    }
    Script &keys(const std::vector<int32_t> &codes, uint32_t gap = kGap) {
        for (int32_t code : codes)
            key(code, gap);
        return *this;
    }
    // Keys into a box that need not redraw for each: the first once a frame
    // has shown, the others gap ticks apart.
    Script &typed(const std::vector<int32_t> &codes, uint32_t gap = kGap) {
        for (size_t i = 0; i < codes.size(); ++i) {
            if (i == 0)
                key(codes[i], gap);
            else
                rawKey(codes[i], gap);
        }
        return *this;
    }
    Script &repeat(int32_t code, int32_t times, uint32_t gap = kGap) {
        for (int32_t i = 0; i < times; ++i)
            key(code, gap);
        return *this;
    }
    // A step gap ticks after the previous one, whatever the screen shows.
    Script &then(std::function<void()> step, uint32_t gap = 0) { return add(false, gap, std::move(step)); }
    Script &rawKey(int32_t code, uint32_t gap) {
        then([code] { queueKey(code); }, gap);
        steps_.back().newScreen = true;
        return *this;
    }
    // A step once a frame has shown after the previous one.
    Script &onFrame(std::function<void()> step, uint32_t gap = 0) { return add(true, gap, std::move(step)); }
    // Waits until the condition holds; the screen it names counts as shown,
    // so the next steps wait only their gaps.
    Script &until(std::function<bool()> condition) {
        add(false, 0, [] {});
        steps_.back().condition = std::move(condition);
        return *this;
    }

    // Starts playing from the current tick; more than slack ticks past the
    // last step's time ends the program.
    void start(uint32_t slack = 6000) {
        stop();
        current() = this;
        owner_ = std::this_thread::get_id();
        base_ = last_ = clock();
        framesAtLast_ = frames_ ? frames_() : 0;
        frameSeen_ = false;
        readsNoted_ = false;
        next_ = 0;
        uint32_t total = 0;
        for (const Step &s : steps_)
            total += s.gap + (s.waitFrame ? kGap : 0);
        limit_ = total + slack;
        addtask(task, fakeClock_ ? 0 : 1, 0);
        // A new poll count, so that the first poll runs the task.
        if (fakeClock_)
            ++Timer_gPollTicks;
    }
    void stop() {
        if (current() == this) {
            removetask(task);
            current() = nullptr;
        }
    }
    void clear() {
        stop();
        steps_.clear();
    }
    bool done() const { return next_ >= steps_.size(); }
    size_t played() const { return next_; }
    // Ticks since the start.
    uint32_t now() const { return clock() - base_; }

private:
    struct Step {
        bool waitFrame;
        uint32_t gap;
        std::function<void()> run;
        std::function<bool()> condition;
        bool newScreen = false;  // later steps wait for a frame after this one
    };
    Script &add(bool waitFrame, uint32_t gap, std::function<void()> run) {
        steps_.push_back({waitFrame, gap, std::move(run), nullptr, false});
        return *this;
    }
    // The poll count: one tick of the fake clock, or of the timer, which
    // never goes back.
    static uint32_t clock() { return Timer_gPollTicks.load(); }
    // 1 while keys wait in the queue; they are put back in order.
    static bool keysQueued() {
        std::vector<KeyCode> held;
        for (KeyCode k; (k = keyqueueget()) != 0;)
            held.push_back(k);
        for (KeyCode k : held) {
            const int32_t code = int32_t(k & 0xFFFF);
            keyqueueput(code, int32_t((k >> 16) & 0xFF), code > 0xFF ? 1 : 0);
        }
        return !held.empty();
    }
    static Script *&current() {
        static Script *playing = nullptr;
        return playing;
    }
    // Runs the due steps; false when the next one must wait.
    bool playOne() {
        const uint32_t now = clock();
        Step &step = steps_[next_];
        if (step.waitFrame && !frameSeen_) {
            // Frames drawn while the last key still waits in the queue are
            // the old screen's (the animated background redraws it).
            if (keysQueued()) {
                framesAtLast_ = frames_ ? frames_() : 0;
                readsNoted_ = false;
                return false;
            }
            if ((frames_ ? frames_() : 0) == framesAtLast_)
                return false;
            // The frame stands once its screen has looked for a key and
            // found none: the frames of a slide, or of a screen being left,
            // pass before the next screen's entry flushes the keys.
            if (!readsNoted_) {
                readsAtFrame_ = Fe_gIdleKeyReads;
                readsNoted_ = true;
                return false;
            }
            if (Fe_gIdleKeyReads == readsAtFrame_)
                return false;
            frameSeen_ = true;
            last_ = now;
        }
        if (now - last_ < step.gap)
            return false;
        if (step.condition && !step.condition())
            return false;
        ++next_;
        step.run();
        last_ = clock();
        if (step.newScreen) {
            framesAtLast_ = frames_ ? frames_() : 0;
            frameSeen_ = false;
            readsNoted_ = false;
        }
        if (step.condition)
            frameSeen_ = true;
        return true;
    }
    static int32_t task(int32_t, int32_t) {
        Script *s = current();
        // Other threads poll the tasks too; the script plays where the
        // front end runs.
        if (!s || std::this_thread::get_id() != s->owner_)
            return 0;
        if (s->fakeClock_) {
            ++Timer_gTicks;
            ++Timer_gPollTicks;
        }
        while (s->next_ < s->steps_.size() && s->playOne()) {
        }
        if (s->now() > s->limit_) {
            ADD_FAILURE() << "the script's loop did not end: " << s->next_ << " of " << s->steps_.size()
                          << " steps played";
            std::fflush(nullptr);
            std::abort();
        }
        return 0;
    }

    std::function<uint64_t()> frames_;
    bool fakeClock_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    uint32_t base_ = 0, last_ = 0, limit_ = 0;
    uint64_t framesAtLast_ = 0;
    bool frameSeen_ = false;
    uint32_t readsAtFrame_ = 0;  // Fe_gIdleKeyReads when a new frame was seen
    bool readsNoted_ = false;
    std::thread::id owner_;
};

}  // namespace menuscript
