/*
 * Keeps a singly linked list of the caller's nodes under one lock, with head, tail and count
 * updated together by a pair of link and unlink helpers. The nodes carry their own next pointer,
 * so adding and removing allocate no memory. Both helpers set LIST_CHANGED; a walk clears that
 * flag at its start and stops when it finds it set again. Key searches need ascending keys, an
 * order that the sorted insert keeps but push and append do not check.
 */
#include "lockedlist.h"

namespace {

ListNode *asNode(void *node) { return static_cast<ListNode *>(node); }

// Holds the lock for a scope, so that early returns release it too.
class ListLock {
public:
    explicit ListLock(const LockedList *list) : lock_(list->lock) { entercritical(lock_); }
    ~ListLock() { leavecritical(lock_); }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;

private:
    CriticalRecord *lock_;
};

uint32_t keyOf(const LockedList *list, ListNode *node) {
    // Without a key function the key is the low 32 bits of the node's address.
    if (list->keyfn == nullptr)
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node));
    return list->keyfn(node, list->user);
}

void markChanged(LockedList *list) { list->flags |= LIST_CHANGED; }

// Links node after prev (0: at the head). Lock held.
void linkAfter(LockedList *list, ListNode *prev, ListNode *node) {
    if (prev == nullptr) {
        node->next = list->head;
        list->head = node;
    } else {
        node->next = prev->next;
        prev->next = node;
    }
    // Also true for the first node of an empty list, which becomes both head and tail.
    if (node->next == nullptr)
        list->tail = node;
    ++list->count;
    markChanged(list);
}

// Unlinks node, whose predecessor is prev (0: it is the head). Lock held.
void unlinkAfter(LockedList *list, ListNode *prev, ListNode *node) {
    if (prev == nullptr)
        list->head = node->next;
    else
        prev->next = node->next;
    // Removing the only node leaves tail null as well, since prev is null then.
    if (list->tail == node)
        list->tail = prev;
    node->next = nullptr;
    --list->count;
    markChanged(list);
}

// The node before the first node whose key is >= key (0: the head), and
// that node in *at (0 when every key is below). Lock held.
ListNode *beforeKey(const LockedList *list, uint32_t key, ListNode **at) {
    ListNode *prev = nullptr;
    ListNode *node = list->head;
    // The comparison is strict and unsigned: with keys 10, 20, 20, 30 a search for 20 stops at the
    // first 20, so a sorted insert puts a new node in front of its equals.
    while (node != nullptr && keyOf(list, node) < key) {
        prev = node;
        node = node->next;
    }
    *at = node;
    return prev;
}

void *takeKey(LockedList *list, uint32_t key, bool unlink) {
    ListLock lock(list);
    ListNode *node;
    ListNode *prev = beforeKey(list, key, &node);
    if (node == nullptr || keyOf(list, node) != key)
        return nullptr;
    if (unlink)
        unlinkAfter(list, prev, node);
    return node;
}

// Runs the walk; the lock is held around each step and, when lockedThroughout,
// also around the calls.
int32_t walk(LockedList *list, ListWalkFunction fn, void *arg, bool lockedThroughout) {
    // The steps below enter the same lock again, so it must let its owner re-enter.
    if (lockedThroughout)
        entercritical(list->lock);
    uint32_t saved;
    {
        ListLock lock(list);
        // The old flag is remembered and put back at the end, so an outer walk whose callback
        // started this one still sees an earlier change.
        saved = list->flags.fetch_and(~LIST_CHANGED) & LIST_CHANGED;
    }
    int32_t calls = 0;
    ListNode *node = nullptr;
    for (;;) {
        {
            ListLock lock(list);
            // Tested before node->next is read: a callback may remove and free its own node,
            // because the removal sets the flag and the node is not touched again.
            if (list->flags & LIST_CHANGED)
                break;
            node = node == nullptr ? list->head : node->next;
        }
        if (node == nullptr)
            break;
        ++calls;
        if (fn(node, arg) == 0)
            markChanged(list);
    }
    int32_t result;
    {
        ListLock lock(list);
        // -1 means the walk reached the end undisturbed. Otherwise the calls made are returned: a
        // callback giving 0 on the third node yields 3.
        result = (list->flags & LIST_CHANGED) ? calls : -1;
        list->flags |= saved;
    }
    if (lockedThroughout)
        leavecritical(list->lock);
    return result;
}

}  // namespace

void listinit(LockedList *list, ListKeyFunction keyfn, void *user) {
    list->lock = createcritical();
    list->count = 0;
    list->flags = 0;
    list->head = nullptr;
    list->tail = nullptr;
    list->keyfn = keyfn;
    list->user = user;
}

void listdestroy(LockedList *list) {
    deletecritical(list->lock);
    list->lock = nullptr;
}

void listpush(LockedList *list, void *node) {
    if (node == nullptr)
        return;
    ListLock lock(list);
    linkAfter(list, nullptr, asNode(node));
}

void listappend(LockedList *list, void *node) {
    if (node == nullptr)
        return;
    ListLock lock(list);
    linkAfter(list, list->tail, asNode(node));
}

void *listpop(LockedList *list) {
    ListLock lock(list);
    // Set even when the list is empty, so a pop also ends a running walk then.
    markChanged(list);
    ListNode *node = list->head;
    if (node != nullptr)
        unlinkAfter(list, nullptr, node);
    return node;
}

void *listpoptail(LockedList *list) {
    ListLock lock(list);
    markChanged(list);
    ListNode *node = list->tail;
    if (node == nullptr)
        return nullptr;
    ListNode *prev = nullptr;
    // Nodes have no back link, so finding the new tail takes a pass from the head.
    for (ListNode *at = list->head; at != node; at = at->next)
        prev = at;
    unlinkAfter(list, prev, node);
    return node;
}

void listinsertsorted(LockedList *list, void *node) {
    if (node == nullptr)
        return;
    ListLock lock(list);
    ListNode *at;
    ListNode *prev = beforeKey(list, keyOf(list, asNode(node)), &at);
    linkAfter(list, prev, asNode(node));
}

int32_t listremove(LockedList *list, void *node) {
    ListLock lock(list);
    ListNode *prev = nullptr;
    for (ListNode *at = list->head; at != nullptr; prev = at, at = at->next) {
        if (at == node) {
            unlinkAfter(list, prev, at);
            return 1;
        }
    }
    return 0;
}

// Read without the lock, so the value may be out of date once returned.
int32_t listcount(const LockedList *list) { return list->count; }

int32_t listindex(LockedList *list, void *node) {
    ListLock lock(list);
    uint32_t key = keyOf(list, asNode(node));
    int32_t index = 0;
    for (ListNode *at = list->head; at != nullptr; at = at->next, ++index) {
        if (at == node)
            return index;
        // Stops early by counting on ascending keys; the list must have been built in key order.
        if (keyOf(list, at) > key)
            return -1;
    }
    return -1;
}

uint32_t listheadkey(LockedList *list) {
    ListLock lock(list);
    // An empty list reads as the highest possible key.
    return list->head ? keyOf(list, list->head) : 0xFFFFFFFF;
}

void *listnth(LockedList *list, int32_t n) {
    ListLock lock(list);
    if (n < 0)
        return nullptr;
    ListNode *node = list->head;
    while (node != nullptr && n-- > 0)
        node = node->next;
    return node;
}

void *listfindkey(LockedList *list, uint32_t key) { return takeKey(list, key, false); }

void *listtakekey(LockedList *list, uint32_t key) { return takeKey(list, key, true); }

void *listtakematch(LockedList *list, ListMatchFunction match, void *arg) {
    ListLock lock(list);
    ListNode *prev = nullptr;
    for (ListNode *at = list->head; at != nullptr; prev = at, at = at->next) {
        // A null match takes the head. The match function runs with the lock held.
        if (match == nullptr || match(at, arg)) {
            unlinkAfter(list, prev, at);
            return at;
        }
    }
    return nullptr;
}

int32_t listwalk(LockedList *list, ListWalkFunction fn, void *arg) { return walk(list, fn, arg, false); }

int32_t listwalklocked(LockedList *list, ListWalkFunction fn, void *arg) { return walk(list, fn, arg, true); }
