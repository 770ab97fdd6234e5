// Singly linked lists guarded by their own lock, with an optional sort key:
// the queues between threads. A node is any record whose first word is its
// next pointer (0 at the end); an unlinked node's next word is set to 0.
#pragma once

#include <atomic>
#include <cstdint>

#include "thread.h"

struct ListNode {
    ListNode *next;
};

// key(node, user): the node's 32-bit key, compared unsigned.
using ListKeyFunction = uint32_t (*)(void *node, void *user);
using ListWalkFunction = int32_t (*)(void *node, void *arg);
using ListMatchFunction = int32_t (*)(void *node, void *arg);

constexpr uint32_t LIST_CHANGED = 0x1;

struct LockedList {
    std::atomic<int32_t> count;
    // LIST_CHANGED: set by every link or unlink and by a walk told to stop.
    std::atomic<uint32_t> flags;
    ListNode *head;
    ListNode *tail;
    ListKeyFunction keyfn;  // 0: the node's address
    void *user;  // second argument of the key function
    CriticalRecord *lock;  // 0: the list runs unlocked
};

void listinit(LockedList *list, ListKeyFunction keyfn, void *user);
void listdestroy(LockedList *list);
void listpush(LockedList *list, void *node);
void listappend(LockedList *list, void *node);
void *listpop(LockedList *list);
void *listpoptail(LockedList *list);
// Before the first node whose key is >= the new node's (so before nodes of
// an equal key); keeps the list in ascending key order.
void listinsertsorted(LockedList *list, void *node);
// 1 if the node was in the list, else 0.
int32_t listremove(LockedList *list, void *node);
int32_t listcount(const LockedList *list);
// The node's position from the head, or -1 (also at the first node whose
// key is above the node's: the list is taken as sorted).
int32_t listindex(LockedList *list, void *node);
// The head's key, or 0xFFFFFFFF when the list is empty.
uint32_t listheadkey(LockedList *list);
void *listnth(LockedList *list, int32_t n);
// The first node whose key is >= key, if its key equals key.
void *listfindkey(LockedList *list, uint32_t key);
void *listtakekey(LockedList *list, uint32_t key);
// Unlinks the first node for which match(node, arg) is non-zero; with no
// match function, the head.
void *listtakematch(LockedList *list, ListMatchFunction match, void *arg);
// Calls fn(node, arg) from the head, the list unlocked during each call.
// A change to the list or fn returning 0 stops the walk before the next
// node: the result is then the number of calls, else -1 (ran off the end).
int32_t listwalk(LockedList *list, ListWalkFunction fn, void *arg);
// The same walk with the lock held throughout (fn may change the list).
int32_t listwalklocked(LockedList *list, ListWalkFunction fn, void *arg);
