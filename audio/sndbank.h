// Sound banks ("BNKl"): a table of patches, opened into one of ten slots.
// Opening reads every patch into a record beside the image (the image itself
// is never written), so a bank may be opened twice and moved.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/patch.h"

struct SndPlayParams;

constexpr int32_t kSndBankSlots = 10;

// A bank as opened: the image, where its sample data lie and its patches
// (null for an empty table entry).
struct SndBankRecord {
    const uint8_t *image;
    int32_t imageSize;  // the bytes the bank occupies
    const uint8_t *database;  // the sample data base, or null
    int32_t databaseSize;
    bool dataInImage;  // the base is the image itself: it moves with it
    int32_t version;
    std::vector<std::unique_ptr<SndPatch>> patches;
    int32_t prepared;  // patches read
};

// Reads a bank image of `size` bytes with its sample data at base (null:
// each template's data counted from its own data field): 7 when it holds no
// patch, 8 when it does; -7 (bad magic or damaged), -11 (bad version), or a
// patch's preparation code.
int32_t readbank(const uint8_t *image, int32_t size, const uint8_t *base, int32_t baseSize, SndBankRecord *out);

// The library's bank entries: results as the status codes say.
int32_t openbank(int32_t *slot, const void *image, int32_t size, const void *base, int32_t baseSize);
int32_t openbankinplace(int32_t *slot, const void *image, int32_t size);
int32_t closebank(int32_t slot);
int32_t playbankpatch(const SndPlayParams *params);
int32_t banksize(int32_t slot);
int32_t movebank(void *to, int32_t slot);
// Stops the voices playing a patch of the bank and forgets the patch.
int32_t releasepatch(int32_t slot, int32_t patch);
int32_t unpreparepatch(int32_t slot, int32_t patch);
// The bank in a slot, null when the slot is free.
const SndBankRecord *bankrecord(int32_t slot);
void resetbanks();
