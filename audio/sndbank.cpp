/*
 * Parses bank images into records and plays their patches from ten slots. readbank checks an image
 * and builds a record on its own; openbank moves that record into the first free slot, whose
 * number the other calls then take. A record points into the caller's image and sample data
 * instead of copying them, so both must stay in memory until the bank is closed, or the image
 * moved with movebank. Calls that go through locked() take the sound lock and refuse to run before
 * the sound has started.
 */
#include "audio/sndbank.h"

#include <cstring>

#include "audio/snddriver.h"
#include "audio/voice.h"
#include "core/core.h"

namespace {

constexpr int32_t kVersion0Patches = 128;

// The ten bank slots, under the library's lock.
std::unique_ptr<SndBankRecord> &bankslot(int32_t slot) {
    static std::unique_ptr<SndBankRecord> slots[kSndBankSlots];
    return slots[slot];
}

bool isbank(const void *image, int32_t size) { return image && size >= 4 && std::memcmp(image, "BNKl", 4) == 0; }

SndBankRecord *openslot(int32_t slot) {
    if (slot < 0 || slot >= kSndBankSlots)
        return nullptr;
    return bankslot(slot).get();
}

// Stops every voice playing from the bank (of one patch, or of any: -1).
void stopbankvoices(int32_t slot, int32_t patch) {
    for (int32_t i = 0; i < kSndVoices; ++i) {
        const SndVoice &v = sndvoice(i);
        if (v.state != kVoiceFree && v.handle != -1 && v.bank == slot && (patch < 0 || v.patch == patch))
            stopvoice(v.handle);
    }
}

int32_t closeslot(int32_t slot) {
    if (!openslot(slot))
        return kSndBadArgument;
    // The voices stop first, as the patches they play are freed with the record.
    stopbankvoices(slot, -1);
    bankslot(slot).reset();
    return 0;
}

// Calls nest: movebank reaches banksize and releasepatch reaches unpreparepatch with the lock
// already held, so locksound has to let the same thread in again.
template <typename Fn>
int32_t locked(Fn fn) {
    if (!soundstarted())
        return kSndNotStarted;
    locksound();
    const int32_t result = fn();
    unlocksound();
    return result;
}

}  // namespace

int32_t readbank(const uint8_t *image, int32_t size, const uint8_t *base, int32_t baseSize, SndBankRecord *out) {
    if (!isbank(image, size) || size < 8)
        return kSndBadFormat;
    const int32_t version = image[4];
    if (version > 2)
        return kSndBadVersion;
    // Version 0 images take a fixed 128 entries; later ones give the count in bytes 6 and 7.
    const int32_t count = version == 0 ? kVersion0Patches : static_cast<int32_t>(loadle16(image + 6));
    const int64_t table = version >= 2 ? 12 : 8;
    int64_t extent = size;
    if (version >= 2) {
        if (size < 12)
            return kSndBadFormat;
        extent = loadle32(image + 8);
        if (extent > size)
            return kSndBadFormat;
    }
    // A version 2 bank of 10 patches needs 12 + 40 = 52 bytes.
    if (table + int64_t{4} * count > extent)
        return kSndBadFormat;
    SndBankRecord bank{};
    bank.image = image;
    bank.imageSize = static_cast<int32_t>(extent);
    bank.database = base;
    bank.databaseSize = base ? baseSize : 0;
    bank.dataInImage = base == image;
    bank.version = version;
    bank.patches.resize(static_cast<size_t>(count));
    const SndDataArea area{base, bank.databaseSize, image, bank.imageSize};
    for (int32_t i = 0; i < count; ++i) {
        const int64_t entry = table + int64_t{4} * i;
        const auto offset = loadles32(image + entry);
        // The offset is signed and counts from its own table entry: entry 3 of a version 2 bank
        // lies at 24, so 100 leads to 124. Zero leaves the patch null, and later patches keep
        // their numbers.
        if (offset == 0)
            continue;
        const int32_t prepared = preparepatch(image, bank.imageSize, entry + offset, area, &bank.patches[i]);
        // One bad patch rejects the whole bank, and out is left as it was.
        if (prepared < 0)
            return prepared;
        ++bank.prepared;
    }
    // 7 marks a bank without a single patch; openbank still opens it, as only negative results
    // fail.
    const int32_t result = bank.prepared ? 8 : 7;
    *out = std::move(bank);
    return result;
}

int32_t openbank(int32_t *slot, const void *image, int32_t size, const void *base, int32_t baseSize) {
    return locked([=]() {
        if (!slot || !image || size < 0)
            return kSndBadArgument;
        if (!isbank(image, size))
            return kSndBadFormat;
        int32_t free = -1;
        for (int32_t i = 0; i < kSndBankSlots && free < 0; ++i)
            if (!bankslot(i))
                free = i;
        if (free < 0)
            return kSndNoSlot;
        auto bank = std::make_unique<SndBankRecord>();
        const int32_t result = readbank(static_cast<const uint8_t *>(image), size, static_cast<const uint8_t *>(base),
                                        baseSize, bank.get());
        if (result < 0)
            return result;
        bankslot(free) = std::move(bank);
        *slot = free;
        setsoundhook(kSndHookBank, closebank);
        return result;
    });
}

int32_t openbankinplace(int32_t *slot, const void *image, int32_t size) {
    return openbank(slot, image, size, image, size);
}

int32_t closebank(int32_t slot) {
    return locked([slot]() {
        if (slot != -1)
            return closeslot(slot);
        for (int32_t i = 0; i < kSndBankSlots; ++i)
            closeslot(i);
        return 0;
    });
}

int32_t playbankpatch(const SndPlayParams *params) {
    return locked([params]() {
        if (!params)
            return kSndBadArgument;
        const SndBankRecord *bank = openslot(params->bank);
        if (!bank || params->patch < 0 || params->patch >= static_cast<int32_t>(bank->patches.size()))
            return kSndBadArgument;
        return playpatch(bank->patches[params->patch].get(), *params);
    });
}

int32_t banksize(int32_t slot) {
    return locked([slot]() {
        const SndBankRecord *bank = openslot(slot);
        if (!bank)
            return kSndBadArgument;
        if (!isbank(bank->image, bank->imageSize))
            return kSndBadFormat;
        // Only version 2 images carry their size in the header.
        if (bank->version < 2)
            return kSndBadVersion;
        return static_cast<int32_t>(loadle32(bank->image + 8));
    });
}

int32_t movebank(void *to, int32_t slot) {
    return locked([to, slot]() {
        if (!to)
            return kSndBadArgument;
        const int32_t size = banksize(slot);
        if (size < 0)
            return size;
        // banksize has already checked the slot, so there is a record here.
        SndBankRecord &bank = *bankslot(slot);
        auto *image = static_cast<uint8_t *>(to);
        movemem(bank.image, image, size);
        const auto delta =
            static_cast<std::ptrdiff_t>(reinterpret_cast<uintptr_t>(image) - reinterpret_cast<uintptr_t>(bank.image));
        // rebasepatch is given the old image address, so bank.image may change only after this
        // loop.
        for (auto &patch : bank.patches)
            if (patch)
                rebasepatch(patch.get(), bank.image, bank.imageSize, delta);
        // Sample data outside the image did not move, so its pointer stays.
        if (bank.dataInImage)
            bank.database = image;
        bank.image = image;
        return 0;
    });
}

int32_t releasepatch(int32_t slot, int32_t patch) {
    return locked([slot, patch]() {
        stopbankvoices(slot, patch);
        return unpreparepatch(slot, patch);
    });
}

int32_t unpreparepatch(int32_t slot, int32_t patch) {
    return locked([slot, patch]() {
        SndBankRecord *bank = openslot(slot);
        if (!bank || patch < 0 || patch >= static_cast<int32_t>(bank->patches.size()) || !bank->patches[patch])
            return kSndBadArgument;
        bank->patches[patch].reset();
        return 0;
    });
}

// Takes no lock, and the pointer dies when the bank is closed.
const SndBankRecord *bankrecord(int32_t slot) { return openslot(slot); }

// Frees the records without stopping voices or taking the lock, unlike closebank.
void resetbanks() {
    for (int32_t i = 0; i < kSndBankSlots; ++i)
        bankslot(i).reset();
}
