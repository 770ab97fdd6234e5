// The time-ordered schedules and the update rates by distance.
#include <string>

#include "racefixture.h"

namespace {

using racetest::RaceTest;

// Holds one letter per callback in the order they ran, so a test checks a whole run with one
// string compare. It is global, so SetUp clears it or letters from the previous test would remain.
std::string gCalls;

void record(void *object, ScheduleEntry *) { gCalls += *static_cast<const char *>(object); }

class ScheduleTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        gCalls.clear();
        list = Schedule_Create("Test", 8);
    }
    void TearDown() override {
        Schedule_Free(list);
        RaceTest::TearDown();
    }
    Schedule *list = nullptr;
    // Each letter's address is the object handed to the schedule. The const_casts are harmless
    // because record only reads through the pointer.
    const char a = 'a', b = 'b', c = 'c', d = 'd', e = 'e';
};

// Keys 30, 10, 30, 10, 50 for a to e sort to b d, then a c, then e.
TEST_F(ScheduleTest, RunsByKeyAndEqualKeysInInsertionOrder) {
    Schedule_Insert(list, record, const_cast<char *>(&a), 30);
    Schedule_Insert(list, record, const_cast<char *>(&b), 10);
    Schedule_Insert(list, record, const_cast<char *>(&c), 30);
    Schedule_Insert(list, record, const_cast<char *>(&d), 10);
    Schedule_Insert(list, record, const_cast<char *>(&e), 50);
    Schedule_Run(list);
    EXPECT_EQ(gCalls, "bdace");
    EXPECT_EQ(list->count, 5);
    EXPECT_EQ(list->entries[5].key, kScheduleFreeKey);  // one free entry past the last
}

TEST_F(ScheduleTest, RemovingTakesTheFirstMatchAndAMissingEntryChangesNothing) {
    for (const char *object : {&a, &b, &a})
        Schedule_Insert(list, record, const_cast<char *>(object), 20);
    // Neither call matches: the first has an object that was not inserted, the second a different
    // function. An entry goes only when both agree.
    Schedule_Remove(list, record, const_cast<char *>(&c));
    Schedule_Remove(list, nullptr, const_cast<char *>(&a));
    Schedule_Run(list);
    EXPECT_EQ(gCalls, "aba");
    gCalls.clear();
    // Running left the entries in place, so the list is still a, b, a. Dropping the last a instead
    // would give "ab".
    Schedule_Remove(list, record, const_cast<char *>(&a));
    Schedule_Run(list);
    EXPECT_EQ(gCalls, "ba");
    EXPECT_EQ(list->count, 2);
    EXPECT_EQ(list->entries[2].key, kScheduleFreeKey);
}

TEST_F(ScheduleTest, ARunSeesEntriesAddedWhileItRuns) {
    // Static because the lambda captures nothing and so cannot use the fixture's list.
    static Schedule *running;
    running = list;
    Schedule_Insert(
        list,
        [](void *, ScheduleEntry *) {
            gCalls += 'x';
            // True only on the first call, after the x is appended, so one entry is added. Its key
            // 99 sorts behind the running entry's 1, where the run still reaches it.
            if (gCalls.size() == 1)
                Schedule_Insert(running, record, const_cast<char *>("y"), 99);
        },
        nullptr, 1);
    Schedule_Run(list);
    EXPECT_EQ(gCalls, "xy");
}

TEST_F(ScheduleTest, DueRatesByClassAndDistance) {
    constexpr int32_t kUnit = 1 << 20;  // one distance bucket
    // In each row updates * period is 32 and updates * reciprocal is 65536, for example 8 * 4 and
    // 8 * 8192.
    const struct {
        int32_t objectClass, distance;
        int32_t updates, period, reciprocal;
    } cases[] = {
        {0, 0, 8, 4, 8192},           {0, 15 * kUnit, 4, 8, 16384}, {1, 9 * kUnit, 32, 1, 2048},
        {1, 10 * kUnit, 16, 2, 4096}, {2, 0, 32, 1, 2048},          {2, 3 * kUnit, 16, 2, 4096},
        {2, 4 * kUnit, 8, 4, 8192},   {3, 7 * kUnit, 16, 2, 4096},  {3, 500 * kUnit, 8, 4, 8192},
        {3, -kUnit, 32, 1, 2048},
    };
    for (const auto &row : cases) {
        // Over 8 runs of the schedule (16 ticks) an object is due this often.
        int32_t due = 0, updates = 0, period = 0, reciprocal = 0;
        // Starts at 2 because tick 0 is due for every object and would inflate the count. Eight
        // runs cover the longest period, 8, exactly once.
        for (Sim_gTick = 2; Sim_gTick <= 16; Sim_gTick += 2)
            due += Schedule_Due(1, row.objectClass, row.distance, 0, &updates, &period, &reciprocal);
        EXPECT_EQ(due, row.updates / 4) << row.objectClass << " " << row.distance;
        EXPECT_EQ(updates, row.updates);
        EXPECT_EQ(period, row.period);
        EXPECT_EQ(reciprocal, row.reciprocal);
    }
}

TEST_F(ScheduleTest, ObjectNumbersSpreadTheUpdatesAndTickZeroIsAlwaysDue) {
    // Level 4 (every fourth run): four objects take turns, one per run.
    for (Sim_gTick = 2; Sim_gTick <= 16; Sim_gTick += 2) {
        int32_t due = 0;
        for (int32_t object = 0; object < 4; ++object)
            due += Schedule_Due(1, 0, 0, object, nullptr, nullptr, nullptr);
        EXPECT_EQ(due, 1) << Sim_gTick;
    }
    // Distance and object number stop mattering here: all four are due at once, even far away.
    Sim_gTick = 0;
    for (int32_t object = 0; object < 4; ++object)
        EXPECT_EQ(Schedule_Due(1, 0, 19 << 20, object, nullptr, nullptr, nullptr), 1);
}

}  // namespace
