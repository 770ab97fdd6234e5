#include "core/core.h"
#include "platform/platform.h"
#include "platform/ticktimer_internal.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint32_t kPeriod128 = 65536000 / 128;  // 7.8125 ms
constexpr uint32_t kPeriod100 = 0xA0000;  // 10 ms: not paced

// Drives the pacing on a simulated clock: each firing happens at the time the
// previous one asked for, plus any stall injected after a given firing.
struct SimulatedTimer {
    TickPacing pacing;
    uint32_t now;
    std::vector<uint32_t> firings;  // the clock at each firing
    std::vector<uint32_t> intervals;

    explicit SimulatedTimer(uint32_t start) : now(start) {
        // Settle: the target starts at 0, so the first firing gives up the
        // backlog since the clock's origin; the firing after it comes one
        // period less a millisecond later.
        fire(kPeriod128);
        fire(kPeriod128);
        firings.clear();
        intervals.clear();
    }

    void fire(uint32_t period) {
        firings.push_back(now);
        uint32_t interval = paceTick(pacing, period, now);
        intervals.push_back(interval);
        now += interval;
    }

    // Fires until the clock reaches end; returns the firings made.
    size_t runUntil(uint32_t end, uint32_t period = kPeriod128) {
        size_t before = firings.size();
        while (now < end)
            fire(period);
        return firings.size() - before;
    }

    size_t firingsIn(uint32_t from, uint32_t to) const {
        size_t n = 0;
        for (uint32_t t : firings)
            n += t >= from && t < to;
        return n;
    }
};

TEST(TickPacing, At128HzFiresEvery7Or8MsAnd128TimesASecond) {
    SimulatedTimer timer(50000);
    uint32_t start = timer.now;
    timer.runUntil(start + 5000);
    for (size_t second = 0; second < 5; ++second)
        EXPECT_EQ(timer.firingsIn(start + second * 1000, start + (second + 1) * 1000), 128u) << second;
    for (uint32_t interval : timer.intervals)
        EXPECT_TRUE(interval == 7 || interval == 8) << interval;
}

TEST(TickPacing, AStallOfHalfASecondIsCaughtUpAtOneMillisecondSteps) {
    SimulatedTimer timer(50000);
    uint32_t start = timer.now;
    timer.runUntil(start + 1000);
    size_t beforeStall = timer.firings.size();
    timer.now += 500;  // the firing comes 500 ms late
    uint32_t stallEnd = timer.now;
    timer.runUntil(start + 3000);

    // From the stall on, firings come 1 ms apart until the target is ahead:
    // the 64 missed ticks and the 9 or 10 that fall due meanwhile.
    size_t catchUp = 0;
    for (size_t i = beforeStall; i < timer.intervals.size() && timer.intervals[i] == 1; ++i)
        ++catchUp;
    EXPECT_GE(catchUp, 72u);
    EXPECT_LE(catchUp, 75u);
    // The firing that gets ahead waits for what is left of its period.
    EXPECT_LE(timer.intervals[beforeStall + catchUp], 8u);
    for (size_t i = beforeStall + catchUp + 1; i < timer.intervals.size(); ++i)
        EXPECT_TRUE(timer.intervals[i] == 7 || timer.intervals[i] == 8) << i;
    // No tick is lost: three seconds hold 3 x 128 firings.
    size_t threeSeconds = timer.firingsIn(start, start + 3000);
    EXPECT_GE(threeSeconds, 384u);
    EXPECT_LE(threeSeconds, 385u);
    EXPECT_GE(timer.firingsIn(stallEnd, stallEnd + 72), 72u);
}

TEST(TickPacing, AStallOfTwoSecondsIsDropped) {
    SimulatedTimer timer(50000);
    uint32_t start = timer.now;
    timer.runUntil(start + 1000);
    size_t beforeStall = timer.firings.size();
    timer.now += 2000;
    uint32_t stallEnd = timer.now;
    timer.runUntil(stallEnd + 1000);

    // One firing gives the backlog up (the next comes 1 ms later, one period
    // before the new target), then the pace is normal again.
    EXPECT_EQ(timer.intervals[beforeStall], 1u);
    EXPECT_GE(timer.intervals[beforeStall + 1], 6u);
    EXPECT_LE(timer.intervals[beforeStall + 1], 8u);
    for (size_t i = beforeStall + 2; i < timer.intervals.size(); ++i)
        EXPECT_TRUE(timer.intervals[i] == 7 || timer.intervals[i] == 8) << i;
    size_t second = timer.firingsIn(stallEnd, stallEnd + 1000);
    EXPECT_GE(second, 128u);
    EXPECT_LE(second, 129u);
}

TEST(TickPacing, The100HzPeriodIsNotPaced) {
    SimulatedTimer timer(50000);
    TickPacing before = timer.pacing;
    uint32_t start = timer.now;
    EXPECT_EQ(timer.runUntil(start + 100, kPeriod100), 100u);
    for (uint32_t interval : timer.intervals)
        EXPECT_EQ(interval, 1u);
    EXPECT_EQ(timer.pacing.target, before.target);
    EXPECT_EQ(timer.pacing.fraction, before.fraction);
}

TEST(TickPacing, TheTargetStartsAtZeroAndCatchesUpFromThere) {
    // Started half a second after the clock's origin, the timer first runs
    // the ticks since time 0 at 1 ms steps.
    TickPacing pacing;
    uint32_t now = 500;
    int oneMs = 0;
    while (paceTick(pacing, kPeriod128, now) == 1 && oneMs < 1000) {
        ++now;
        ++oneMs;
    }
    EXPECT_GE(oneMs, 72);
    EXPECT_LE(oneMs, 75);
}

// The firing's wake-ups: which of the three events it sets.
class TickFiring : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Timer_gRate.load() == 0 || Timer_gWakeEvent.load() == 0, true);
        background_ = eventcreate();
        wake_ = eventcreate();
        worker_ = eventcreate();
        Timer_gBackgroundEvent = background_;
        Timer_gWakeEvent = wake_;
        Worker_gWakeEvent = worker_;
    }
    void TearDown() override {
        Timer_gBackgroundEvent = 0;
        Timer_gWakeEvent = 0;
        Worker_gWakeEvent = 0;
        Timer_gCallbacksBusy = 0;
        eventclose(background_);
        eventclose(wake_);
        eventclose(worker_);
    }
    EventHandle background_ = 0, wake_ = 0, worker_ = 0;
};

TEST_F(TickFiring, SetsEveryEventButTheTimersWhileItsCallbacksChange) {
    TickPacing pacing;
    tickTimerFire(pacing, 1000);
    EXPECT_EQ(eventpoll(background_), 1);
    EXPECT_EQ(eventpoll(wake_), 1);
    EXPECT_EQ(eventpoll(worker_), 1);

    Timer_gCallbacksBusy = 1;
    tickTimerFire(pacing, 1010);
    EXPECT_EQ(eventpoll(background_), 1);
    EXPECT_EQ(eventpoll(wake_), 0);
    EXPECT_EQ(eventpoll(worker_), 1);

    // Missing events are skipped.
    Timer_gCallbacksBusy = 0;
    Timer_gBackgroundEvent = 0;
    Worker_gWakeEvent = 0;
    tickTimerFire(pacing, 1020);
    EXPECT_EQ(eventpoll(wake_), 1);
    EXPECT_EQ(eventpoll(background_), 0);
    EXPECT_EQ(eventpoll(worker_), 0);
}

}  // namespace
