// The front end's spoken clips.
#include "feaudio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "frontend/frontend.h"
#include "gameaudio.h"
#include "sfx.h"
#include "sndbank.h"
#include "snddriver.h"
#include "voice.h"

FeClip Feaudio_gClip;
int32_t Feaudio_gStopRequest;
uint8_t *Feaudio_gDirectory;
int32_t Feaudio_gEntries;

namespace {

constexpr int32_t kInstallSpeechFolder = 26;
constexpr int32_t kHeaderBytes = 16;
constexpr int32_t kDirectorySlack = 32;
constexpr int32_t kEntryFixedBytes = 8;  // offset and size; a name of at least its terminator follows
constexpr int32_t kBankMovable = 7;
constexpr int32_t kDuckSteps = 10;
constexpr int32_t kRestoreSteps = 100;
constexpr int32_t kWaitPolls = 5000;  // polls of at most 1 ms each
constexpr const char *kSpeechLanguages[6] = {"English", "German", "French", "Spanish", "Italian", "English"};

// The path is kept because each clip load opens the archive again by it.
char gArchive[260];
int32_t gArchiveSize;

// Takes the pointer by reference and nulls it, so freeing the same field twice does nothing.
void freeBlock(void *&block) {
    if (block)
        freemem(block);
    block = nullptr;
}

void freeDirectory() {
    if (Feaudio_gDirectory)
        freemem(Feaudio_gDirectory);
    Feaudio_gDirectory = nullptr;
    Feaudio_gEntries = 0;
}

// Waits (polling the task list, bounded) for a read: 1 done, -1 failed.
int32_t waitFor(int32_t id) {
    // Zero is the id of a read that was not queued, so it fails without waiting.
    if (id == 0)
        return -1;
    for (int32_t i = 0; i < kWaitPolls; ++i) {
        const int32_t r = asynccollect(id);
        if (r != 0)
            return r;
        polltasks(0);
        threadsleep(1);
    }
    // After 5000 polls without a result the read is aborted and collected once more: one that
    // finished meanwhile still counts as done, and a result of 0 becomes -1.
    asyncabort();
    const int32_t r = asynccollect(id);
    return r > 0 ? 1 : -1;
}

bool readNow(int32_t offset, void *buffer, int32_t size) { return waitFor(asyncread(offset, buffer, size)) > 0; }

// The clip's voice faded out at once and its bank closed.
void endVoice(FeClip &c) {
    if (c.voice >= 0)
        fadevoicevolume(c.voice, 1, -1);
    // The bank is closed after its voice and before the callers free the block it uses.
    if (c.bank >= 0)
        closebank(c.bank);
    c.voice = c.bank = -1;
}

// Waits for a queued read: it becomes ready, or (failed) is forgotten.
void finishLoad(FeClip &c) {
    if (!c.loading)
        return;
    // Blocks for up to 5000 polls, unlike collectLoad, which asks once and leaves a pending read
    // alone.
    const int32_t r = waitFor(c.request);
    c.request = 0;
    c.loading = 0;
    c.ready = r > 0;
    if (!c.ready)
        freeBlock(c.streamBuffer);
}

void collectLoad(FeClip &c) {
    if (!c.loading)
        return;
    const int32_t r = asynccollect(c.request);
    if (r == 0)
        return;
    c.request = 0;
    c.loading = 0;
    c.ready = r > 0;
    if (!c.ready) {
        // A failed read is no clip: nothing to play, the chain ends.
        freeBlock(c.streamBuffer);
        // While a clip still plays, a failed read of the next one does not cut it off; the service
        // ends the chain when that voice is done.
        if (!c.playing)
            Feaudio_gStopRequest = 1;
    }
}

// Ends what the clip holds: its pending read, its voice and bank, its blocks.
void release(FeClip &c) {
    // The pending read must end first, since it fills streamBuffer, which is freed below.
    finishLoad(c);
    if (c.playing)
        endVoice(c);
    freeBlock(c.comHeader);
    freeBlock(c.streamBuffer);
    freeBlock(c.bankBlock);
    c.playing = c.loading = c.ready = 0;
}

void stopAll(FeClip &c) {
    release(c);
    fadestreamvolume(kRestoreSteps, Sfx_gMusicVolume);
    Feaudio_gStopRequest = 0;
}

}  // namespace

int32_t Feaudio_CheckDirectory(const uint8_t *directory, int32_t size, int32_t fileSize) {
    if (!directory || size < kHeaderBytes || size > fileSize)
        return -1;
    const int64_t count = loadbe32(directory + 8);
    // An entry takes at least 9 bytes, 8 fixed and a terminator, so 40 bytes hold at most (40 -
    // 16) / 9 = 2 entries.
    if (count > (size - kHeaderBytes) / (kEntryFixedBytes + 1))
        return -1;
    int64_t at = kHeaderBytes;
    for (int64_t i = 0; i < count; ++i) {
        if (at + kEntryFixedBytes >= size)
            return -1;
        // The sum is made in 64 bits, so a large offset plus length cannot wrap and pass the test.
        const int64_t offset = loadbe32(directory + at), length = loadbe32(directory + at + 4);
        if (offset + length > fileSize)
            return -1;
        const void *end =
            std::memchr(directory + at + kEntryFixedBytes, 0, static_cast<size_t>(size - at - kEntryFixedBytes));
        if (!end)
            return -1;
        // The next entry starts right after the terminator: a three-letter name makes an entry of
        // 12 bytes.
        at = static_cast<const uint8_t *>(end) - directory + 1;
    }
    return static_cast<int32_t>(count);
}

int32_t Feaudio_ReadDirectory(const char *archive) {
    // The old directory goes first, so a failure below leaves none and Feaudio_FindClip finds
    // nothing.
    freeDirectory();
    gArchiveSize = filesize(archive);
    if (gArchiveSize < kHeaderBytes)
        return 0;
    asyncopenstream(archive);
    uint8_t head[kHeaderBytes];
    if (!readNow(0, head, kHeaderBytes))
        return 0;
    // The header is read alone first because its last four bytes give the size of the block to
    // allocate.
    const int64_t headerSize = loadbe32(head + 12);
    if (headerSize < kHeaderBytes || headerSize > gArchiveSize)
        return 0;
    const int32_t blockSize = static_cast<int32_t>(headerSize) + kDirectorySlack;
    auto *block = static_cast<uint8_t *>(allocmem("lumpyhead", blockSize, 0));
    if (!block)
        return 0;
    std::memset(block, 0, static_cast<size_t>(blockSize));
    if (!readNow(0, block, std::min(blockSize, gArchiveSize))) {
        freemem(block);
        return 0;
    }
    // Only headerSize bytes are checked, so the slack never counts as entries. The block becomes
    // the directory only once this succeeds.
    const int32_t entries = Feaudio_CheckDirectory(block, static_cast<int32_t>(headerSize), gArchiveSize);
    if (entries < 0) {
        freemem(block);
        return 0;
    }
    Feaudio_gDirectory = block;
    Feaudio_gEntries = entries;
    return 1;
}

void Feaudio_OpenArchive(int32_t language) {
    Feaudio_gClip = {};
    std::memcpy(Feaudio_gClip.name, "000", 4);
    // Zero would count as a held slot in endVoice, so both need -1.
    Feaudio_gClip.bank = Feaudio_gClip.voice = -1;
    // Values out of range are clamped: 7 becomes 5, which is English like 0.
    const char *name = kSpeechLanguages[std::clamp(language, 0, 5)];
    std::snprintf(gArchive, sizeof gArchive, "%s%s\\%s.viv", InstallText_Line(kInstallSpeechFolder), name, name);
    Feaudio_ReadDirectory(gArchive);
}

void Feaudio_CloseArchive() { freeDirectory(); }

int32_t Feaudio_FindClip(const char *name, int32_t *offset, int32_t *size) {
    *offset = *size = 0;
    if (!Feaudio_gDirectory)
        return 0;
    // The directory was checked when read: every entry and name is inside.
    const uint8_t *at = Feaudio_gDirectory + kHeaderBytes;
    for (int32_t i = 0; i < Feaudio_gEntries; ++i) {
        const char *entryName = reinterpret_cast<const char *>(at + kEntryFixedBytes);
        if (std::strcmp(entryName, name) == 0) {
            *offset = static_cast<int32_t>(loadbe32(at));
            *size = static_cast<int32_t>(loadbe32(at + 4));
            return 1;
        }
        at += kEntryFixedBytes + std::strlen(entryName) + 1;
    }
    return 0;
}

int32_t Feaudio_LoadClip() {
    FeClip &c = Feaudio_gClip;
    int32_t offset = 0, size = 0;
    // An entry with a zero offset or size is treated as missing.
    if (!Feaudio_FindClip(c.name, &offset, &size) || offset == 0 || size == 0)
        return 0;
    freeBlock(c.streamBuffer);
    c.streamBuffer = allocmem("streamBuffer", size, 0);
    if (!c.streamBuffer)
        return 0;
    asyncopenstream(gArchive);
    c.request = asyncread(offset, c.streamBuffer, size);
    if (c.request == 0) {
        freeBlock(c.streamBuffer);
        return 0;
    }
    c.loading = 1;
    c.ready = 0;
    return 1;
}

int32_t Feaudio_PlayStream(const char *name) {
    FeClip &c = Feaudio_gClip;
    // Must come before the reset below, which would lose the blocks, the bank and the pending
    // read.
    release(c);
    c = {};
    c.volume = std::min(Sfx_gEffectsVolume, 127);
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.chain = c.name[0] != 'c';
    c.bank = c.voice = -1;
    // The music drops to a quarter only when a read was queued and effects are audible; stopAll
    // brings it back.
    if (Feaudio_LoadClip() && Sfx_gEffectsVolume > 0)
        fadestreamvolume(kDuckSteps, Sfx_gMusicVolume / 4);
    return 1;
}

void Feaudio_StartClip() {
    FeClip &c = Feaudio_gClip;
    void *buffer = c.streamBuffer;
    // The buffer leaves the clip here because Feaudio_LoadClip below frees streamBuffer, while the
    // bank may still use this block.
    c.streamBuffer = nullptr;
    int32_t bank = -1;
    const int32_t r = openbankinplace(&bank, buffer, blocksize(buffer));
    if (r < 0) {
        freemem(buffer);
        c.ready = c.loading = 0;
        Feaudio_gStopRequest = 1;
        return;
    }
    // Here the bank can move to a block of its own and the read buffer is freed. If the size, the
    // allocation or the move fails, the bank stays in the buffer, which must then live as long as
    // the bank.
    if (r == kBankMovable) {
        const int32_t size = banksize(bank);
        c.comHeader = size > 0 ? allocmem("comHeader", size, 0) : nullptr;
        if (c.comHeader && movebank(c.comHeader, bank) == 0) {
            freemem(buffer);
        } else {
            freeBlock(c.comHeader);
            c.bankBlock = buffer;
        }
    } else {
        c.bankBlock = buffer;
    }
    c.bank = bank;
    SndPlayParams p{};
    defaultplayparams(&p);
    p.bank = static_cast<uint8_t>(bank);
    p.patch = 0;
    p.volume = static_cast<uint8_t>(c.volume);
    c.voice = playbankpatch(&p);
    c.playing = 1;
    c.ready = c.loading = 0;
    // The next clip is read while this one plays: 001 is followed by 002, and 009 ends the chain.
    if (c.chain && c.name[2] < '9') {
        ++c.name[2];
        Feaudio_LoadClip();
    }
}

// Collects, then ends, then starts, so a chained clip that is ready begins in the same call that
// ends the one before it.
void Feaudio_Service() {
    FeClip &c = Feaudio_gClip;
    polltasks(0);
    collectLoad(c);
    if (c.playing && voicedone(c.voice) != 0) {
        endVoice(c);
        freeBlock(c.comHeader);
        freeBlock(c.bankBlock);
        finishLoad(c);
        c.playing = 0;
        if (!c.ready && !c.loading)
            Feaudio_gStopRequest = 1;
    }
    // A request raised by Feaudio_StartClip below is acted on in the next call.
    if (Feaudio_gStopRequest) {
        stopAll(c);
        return;
    }
    if (c.ready && !c.playing && !c.loading)
        Feaudio_StartClip();
}
