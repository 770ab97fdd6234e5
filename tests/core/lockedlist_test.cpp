/*
 * Exercises a linked list whose nodes live inside the caller's own items: adding and popping at
 * both ends, sorted insertion, lookup, removal, walks with a callback, and use from several
 * threads. The tests read the order back as item ids, and that helper also compares the stored
 * count and tail with the chain. Changes raise a flag in the list, which a running walk uses to
 * notice that it must stop.
 */
#include "core/core.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// The link must stay the first member: items are handed to the list as nodes, and nodes are cast
// straight back to items.
struct Item {
    ListNode link;
    uint32_t key;
    int id;
};

uint32_t itemKey(void *node, void *) { return static_cast<Item *>(node)->key; }

class LockedListTest : public ::testing::Test {
protected:
    void SetUp() override { listinit(&list, itemKey, nullptr); }
    void TearDown() override { listdestroy(&list); }

    // The ids from the head, checking count and tail on the way.
    std::vector<int> ids() {
        // Follows the chain without locking, so call it only while no other thread uses the list.
        // On an empty list the last item stays null, which must match a null tail.
        std::vector<int> out;
        Item *last = nullptr;
        for (ListNode *n = list.head; n != nullptr; n = n->next) {
            last = reinterpret_cast<Item *>(n);
            out.push_back(last->id);
        }
        EXPECT_EQ(static_cast<int32_t>(out.size()), listcount(&list));
        EXPECT_EQ(reinterpret_cast<ListNode *>(last), list.tail);
        return out;
    }

    // Each id equals its index and keys rise by 10. The fixture owns the items; the list only
    // links them.
    Item items[6] = {{{}, 10, 0}, {{}, 20, 1}, {{}, 30, 2}, {{}, 40, 3}, {{}, 50, 4}, {{}, 60, 5}};
    LockedList list{};
};

using Ids = std::vector<int>;

TEST_F(LockedListTest, PushAppendAndPopsKeepHeadTailAndCount) {
    listappend(&list, &items[1]);
    listpush(&list, &items[0]);
    listappend(&list, &items[2]);
    // Null nodes are ignored at both ends, so the count stays at three.
    listpush(&list, nullptr);
    listappend(&list, nullptr);
    EXPECT_EQ(ids(), (Ids{0, 1, 2}));

    EXPECT_EQ(listpoptail(&list), &items[2]);
    EXPECT_EQ(items[2].link.next, nullptr);
    EXPECT_EQ(ids(), (Ids{0, 1}));
    listappend(&list, &items[3]);  // after the moved-back tail
    EXPECT_EQ(ids(), (Ids{0, 1, 3}));
    EXPECT_EQ(listpop(&list), &items[0]);
    EXPECT_EQ(items[0].link.next, nullptr);
    EXPECT_EQ(listpop(&list), &items[1]);
    EXPECT_EQ(listpoptail(&list), &items[3]);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);

    // The flag is cleared first to show that popping an empty list sets it even though nothing was
    // removed.
    list.flags = 0;
    EXPECT_EQ(listpop(&list), nullptr);
    EXPECT_EQ(list.flags & LIST_CHANGED, LIST_CHANGED);
    list.flags = 0;
    EXPECT_EQ(listpoptail(&list), nullptr);
    EXPECT_EQ(list.flags & LIST_CHANGED, LIST_CHANGED);
    // An empty list reports the largest 32-bit value as its head key.
    EXPECT_EQ(listheadkey(&list), 0xFFFFFFFFu);
}

TEST_F(LockedListTest, SortedInsertPutsANewNodeBeforeEqualKeys) {
    Item a{{}, 5, 0}, b{{}, 3, 1}, c{{}, 5, 2}, d{{}, 1, 3};
    for (Item *item : {&a, &b, &c, &d})
        listinsertsorted(&list, item);
    // Keys arrive as 5, 3, 5, 1. The ids grow from 0 to 1,0, then 1,2,0 because the second 5 goes
    // before the first, then 3,1,2,0.
    EXPECT_EQ(ids(), (Ids{3, 1, 2, 0}));
    EXPECT_EQ(listheadkey(&list), 1u);

    EXPECT_EQ(listnth(&list, 0), &d);
    EXPECT_EQ(listnth(&list, 3), &a);
    EXPECT_EQ(listnth(&list, 4), nullptr);
    EXPECT_EQ(listindex(&list, &c), 2);
    EXPECT_EQ(listindex(&list, &a), 3);
    Item absent{{}, 2, 9};
    EXPECT_EQ(listindex(&list, &absent), -1);  // stops at key 3

    EXPECT_EQ(listfindkey(&list, 5), &c);  // the first of the equal keys
    // Key 4 falls in the gap between 3 and 5, while key 6 lies past the last node; both searches
    // must miss.
    EXPECT_EQ(listfindkey(&list, 4), nullptr);
    EXPECT_EQ(listfindkey(&list, 6), nullptr);
    EXPECT_EQ(listtakekey(&list, 5), &c);
    EXPECT_EQ(listtakekey(&list, 5), &a);
    EXPECT_EQ(listtakekey(&list, 5), nullptr);
    EXPECT_EQ(ids(), (Ids{3, 1}));
}

int32_t hasId(void *node, void *arg) { return static_cast<Item *>(node)->id == *static_cast<int *>(arg); }

TEST_F(LockedListTest, RemoveAndTakeMatchUnlinkAnywhere) {
    for (Item &item : items)
        listappend(&list, &item);
    EXPECT_EQ(listremove(&list, &items[5]), 1);  // the tail
    EXPECT_EQ(listremove(&list, &items[2]), 1);  // a middle node
    // Removing a node that is no longer linked returns 0 and changes nothing.
    EXPECT_EQ(listremove(&list, &items[2]), 0);
    EXPECT_EQ(items[5].link.next, nullptr);
    EXPECT_EQ(ids(), (Ids{0, 1, 3, 4}));

    int wanted = 3;
    EXPECT_EQ(listtakematch(&list, hasId, &wanted), &items[3]);
    wanted = 7;
    EXPECT_EQ(listtakematch(&list, hasId, &wanted), nullptr);
    // Without a match function the head is taken, so 0,1,4 becomes 1,4.
    EXPECT_EQ(listtakematch(&list, nullptr, nullptr), &items[0]);
    EXPECT_EQ(ids(), (Ids{1, 4}));
    EXPECT_EQ(listremove(&list, &items[1]), 1);
    EXPECT_EQ(listremove(&list, &items[4]), 1);  // head and tail: empties it
    EXPECT_EQ(ids(), Ids{});
}

struct WalkProbe {
    LockedList *list;
    int stopAt;  // the call (1-based) that returns 0, or 0
    int removeAt;  // the call that removes the next node, or 0
    int calls;
};

// Can alter the list from inside the walk, so the list must accept calls from the walking thread
// even during a locked walk.
int32_t probeWalk(void *node, void *arg) {
    auto *probe = static_cast<WalkProbe *>(arg);
    ++probe->calls;
    if (probe->calls == probe->removeAt)
        listremove(probe->list, reinterpret_cast<ListNode *>(node)->next);
    return probe->calls == probe->stopAt ? 0 : 1;
}

TEST_F(LockedListTest, WalksStopOnZeroOrOnAChange) {
    for (int i = 0; i < 3; ++i)
        listappend(&list, &items[i]);
    // A finished walk gives -1, a stopped one the number of the call that ended it. A zero on the
    // last of three nodes still gives 3, and a removal during call 1 gives 1 although the callback
    // returned nonzero.
    const struct { int stopAt, removeAt, result; } cases[] = {{0, 0, -1}, {2, 0, 2}, {3, 0, 3}, {0, 1, 1}};
    for (bool locked : {false, true}) {
        for (const auto &c : cases) {
            listinit(&list, itemKey, nullptr);
            for (int i = 0; i < 3; ++i)
                listappend(&list, &items[i]);
            list.flags = 0;
            WalkProbe probe{&list, c.stopAt, c.removeAt, 0};
            int32_t result = locked ? listwalklocked(&list, probeWalk, &probe) : listwalk(&list, probeWalk, &probe);
            EXPECT_EQ(result, c.result) << "stop " << c.stopAt << " remove " << c.removeAt << (locked ? " locked" : "");
            // A result of -1 means all three nodes were visited; otherwise the result is itself
            // the call count.
            EXPECT_EQ(probe.calls, c.result < 0 ? 3 : c.result);
            listdestroy(&list);
        }
    }
    // A changed flag set before the walk is put back afterwards.
    listinit(&list, itemKey, nullptr);
    listappend(&list, &items[0]);
    WalkProbe probe{&list, 0, 0, 0};
    // The old flag must not be mistaken for a change made during the walk, so the walk still runs
    // to its end.
    EXPECT_EQ(listwalk(&list, probeWalk, &probe), -1);
    EXPECT_EQ(list.flags & LIST_CHANGED, LIST_CHANGED);
}

TEST_F(LockedListTest, ConcurrentAppendsAndPopsLoseNothing) {
    constexpr int kPerThread = 5000;
    // Sized once before the threads start, since growing the vector would move nodes already
    // linked into the list.
    std::vector<Item> pool(4 * kPerThread);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it while the thread
        // runs. Each thread appends its own slice: number 2 uses items 10000 to 14999.
        producers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                listappend(&list, &pool[t * kPerThread + i]);
        });
    }
    int popped = 0;
    // A pop may find the list empty while the producers are still starting, so only successful
    // ones count. The loop ends because 20000 items are appended and it needs 10000.
    while (popped < 2 * kPerThread)
        if (listpop(&list) != nullptr)
            ++popped;
    for (auto &p : producers)
        p.join();
    // Read after the joins: 20000 appended less 10000 popped leaves 10000, and the chain must
    // agree with the counter.
    EXPECT_EQ(listcount(&list), 2 * kPerThread);
    EXPECT_EQ(static_cast<int>(ids().size()), 2 * kPerThread);
}

}  // namespace
