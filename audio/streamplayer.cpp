/*
 * Plays a chunked stream through one voice. streampump, run as a task, takes packets from the
 * CdStream, sorts them by tag and queues the data chunks; the voice's mixer pulls them out again
 * through streamfetch. The state goes from idle through priming to playing, and to format change
 * when a queued file's header differs from the last. A stream is begun with startstream and then
 * startstreamvoice, or with openstreamqueue and then queuestreamfile for each file, where the pump
 * starts the voice itself. stopstream closes either kind.
 */
#include "audio/streamplayer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "audio/mixer.h"
#include "audio/patch.h"
#include "audio/snddriver.h"
#include "audio/snddriver_internal.h"
#include "audio/streamplayer_internal.h"
#include "audio/voice.h"

namespace {

constexpr int32_t kDataOffset = 12;  // of an "SCDl" chunk's sample data
constexpr int32_t kQueuePrimeTarget = 15;
constexpr int32_t kFilesInFlight = 19;
constexpr int32_t kHaltTicks = 200;
constexpr int32_t kNameBytes = 128;
constexpr int32_t kRestartFadeTicks = 100;
// What has become of the queue's last chunk: not handed out yet, handed out once and still at the
// head, or overwritten with silence because nothing followed it.
constexpr uint8_t kFetchNormal = 0, kFetchHandedOnce = 1, kFetchStarving = 2;

// A queued data chunk. The queue's links are these records, never the
// chunk's own bytes.
struct QueueSlot {
    CdPacket *chunk;
    int32_t frames;
    int32_t section;  // the section ring entry it counts in
    std::atomic<bool> endMark;
};

// A header copy with the patch read from it. Three: the one the voice plays,
// the newest, and the one being read.
struct HeaderSlot {
    uint8_t bytes[kStreamHeaderBytes];
    std::unique_ptr<SndPatch> patch;
};

// One for the program. The pump and the entry points run on the control side
// under the library's lock; the fetch runs in the mixer without it. The
// queue has one producer (the pump appends at the tail) and one consumer
// (the fetch removes at the head, never the last chunk); what both change is
// atomic.
struct StreamPlayer {
    uint8_t state;
    uint8_t queueMode;
    // 0 lets an "SCEl" chunk mark the last queued chunk as the stream's end; otherwise such chunks
    // are only counted.
    uint8_t endMarks;
    CdStream *stream;
    QueueSlot slots[kStreamQueueSlots];
    std::atomic<uint32_t> head, tail;  // running counts: head by the fetch, tail by the pump
    CdPacket *current;  // the fetch's: the data chunk last dequeued
    int32_t voice;
    // The voice's channel number, kept in an atomic because the fetch reads it without the lock.
    std::atomic<int32_t> voiceIndex;
    std::atomic<int32_t> handed, queuedCount, queuedBytes;
    HeaderSlot headers[3];
    int32_t latest, playing;  // header slots, -1 none
    uint8_t blockRate;
    uint8_t volume, pan, bend, send;
    int32_t primeTarget, primed;
    // Files asked for whose header hasn't arrived. At its header a file moves over to
    // sectionsLive, where it counts until its chunks are used up.
    int32_t filesRequested;
    std::atomic<int32_t> sectionsLive;
    uint8_t headerSeen;
    uint8_t lastFormat[kPatchFormatBytes], newFormat[kPatchFormatBytes];
    // Chunks still to be dequeued in each section: dispatchcount fills the entry at ringWrite, and
    // the fetch counts entries down.
    std::atomic<int32_t> sectionRing[kStreamSections];
    std::atomic<int32_t> ringRead, ringWrite;
    std::atomic<uint8_t> fetchState;
    char lastFile[kNameBytes];
    int32_t wantedMs;
    int32_t endCount;
    bool pumpRegistered;
    void (*loadCallback)(int32_t);
};

StreamPlayer &player() {
    static StreamPlayer p{};
    return p;
}

int32_t stopstreamhook(int32_t) { return stopstream(); }

int32_t pumptask(int32_t, int32_t) {
    streampump();
    return 0;
}

// A set stream hook is what says that a stream is open.
bool streamopen() { return soundhook(kSndHookStream) == stopstreamhook; }

bool tagis(const CdPacket *chunk, const char *tag) { return std::memcmp(chunk, tag, 4) == 0; }

const uint8_t *bytesof(const CdPacket *chunk) { return reinterpret_cast<const uint8_t *>(chunk); }

void release(CdPacket *chunk) {
    if (chunk)
        cdstreamrelease(player().stream, chunk);
}

// Unsigned subtraction stays right when the counts wrap: tail 2 and head 4294967295 give 3.
uint32_t queued() { return player().tail.load() - player().head.load(); }

bool queuefull() { return queued() >= static_cast<uint32_t>(kStreamQueueSlots); }

const SndSample *headersample(const StreamPlayer &p) {
    if (p.latest < 0 || !p.headers[p.latest].patch || p.headers[p.latest].patch->regions.empty())
        return nullptr;
    return &p.headers[p.latest].patch->regions[0].sample;
}

// The frames a data chunk of `bytes` sample bytes can hold in the newest
// header's coding (the frame codec's frames have no fixed size).
int32_t framesheld(int32_t frames, int32_t bytes) {
    frames = std::max(frames, 0);
    const SndSample *s = headersample(player());
    if (!s || s->channels < 1 || s->channels > 2)
        return frames;
    // 15 bytes per channel hold 28 frames, and a partial block counts for nothing: 1000 bytes of
    // stereo hold 33 blocks, or 924 frames. The 64-bit product can't overflow.
    if (s->codec == 7)
        return std::min<int64_t>(frames, int64_t{bytes / (15 * s->channels)} * 28);
    if (s->codec == 0 && (s->bits == 8 || s->bits == 16))
        return std::min(frames, bytes / (s->channels * s->bits / 8));
    return frames;
}

// Leaves the state idle and endMarks at 1, so a caller that wants other values has to set them
// afterwards.
void resetcounters(StreamPlayer &p) {
    p.handed = 0;
    p.queuedCount = 0;
    p.queuedBytes = 0;
    p.primed = 0;
    p.voice = -1;
    p.voiceIndex = -1;
    p.state = kStreamIdle;
    p.ringRead = 0;
    p.ringWrite = 0;
    for (auto &entry : p.sectionRing)
        entry = 0;
    p.sectionRing[0] = -1;
    p.endMarks = 1;
    p.fetchState = kFetchNormal;
    p.wantedMs = 0;
}

// Also opens the player, as the hook set here is what streamopen tests. The header copies, latest,
// the queue mode and the file counts are left alone; formatchangepass relies on that, since the
// new header has already been read.
void resetstreamplayer() {
    StreamPlayer &p = player();
    setsoundhook(kSndHookStream, stopstreamhook);
    mixsetstreamhook(streamfetch);
    flushstreamqueue();
    resetcounters(p);
    if (!p.pumpRegistered) {
        addtask(pumptask, 0, 1);
        p.pumpRegistered = true;
    }
}

// Lowers the count but not below 0, even if the fetch and the control side do it at the same time:
// the exchange fails and is tried again when the value has changed.
void dropsection(StreamPlayer &p) {
    int32_t live = p.sectionsLive.load();
    while (live > 0 && !p.sectionsLive.compare_exchange_weak(live, live - 1)) {
    }
}

// The fetch's dequeue of the head chunk: the one before it is released; a
// chunk handed to the mixer counts on the stream clock.
void dequeue(StreamPlayer &p, bool handedOut = true) {
    const uint32_t h = p.head.load();
    QueueSlot &s = p.slots[h % kStreamQueueSlots];
    // The chunk handed out before this one is released only now, because the mixer may read from
    // it until it comes for the next.
    release(p.current);
    p.current = s.chunk;
    p.queuedCount -= 1;
    p.queuedBytes -= s.chunk->size;
    if (handedOut)
        p.handed += 1;
    const int32_t section = s.section;
    // The section's last chunk: with a count of 3, the third dequeue brings it to 0 and the
    // section is no longer live. Reading moves on only if the pump has already opened another
    // entry.
    if (p.sectionRing[section].fetch_sub(1) - 1 <= 0) {
        dropsection(p);
        if (section != p.ringWrite.load())
            p.ringRead = (section + 1) % kStreamSections;
        else
            p.ringRead = section;
    } else {
        p.ringRead = section;
    }
    // Stored last: from here on the pump may refill the slot, so its fields must have been read.
    p.head.store(h + 1);
}

void handout(const QueueSlot &s, const uint8_t **data, int32_t *frames, int32_t *bytes) {
    *data = bytesof(s.chunk) + kDataOffset;
    *frames = s.frames;
    *bytes = s.chunk->size - kDataOffset;
}

// Doesn't check for room. Callers must have seen queuefull return false, or the new chunk would
// overwrite the slot at the head.
void appendchunk(StreamPlayer &p, CdPacket *chunk) {
    const uint32_t t = p.tail.load();
    QueueSlot &s = p.slots[t % kStreamQueueSlots];
    s.chunk = chunk;
    s.frames = framesheld(static_cast<int32_t>(loadle32(bytesof(chunk) + 8)), chunk->size - kDataOffset);
    s.section = p.ringWrite.load();
    s.endMark = false;
    p.queuedCount += 1;
    p.queuedBytes += chunk->size;
    // Stored last, since this is what shows the filled slot to the fetch.
    p.tail.store(t + 1);
}

// A header slot that neither the voice nor the newest header uses.
int32_t freeheaderslot(const StreamPlayer &p) {
    for (int32_t i = 0; i < 3; ++i)
        if (i != p.latest && i != p.playing)
            return i;
    return 0;
}

// The header chunk: its payload copied (a payload longer than the copy is
// cut to it) and read as a patch.
int32_t readheader(StreamPlayer &p, const CdPacket *chunk) {
    const int32_t slot = freeheaderslot(p);
    HeaderSlot &h = p.headers[slot];
    const int32_t bytes = std::min(chunk->size - 8, kStreamHeaderBytes);
    std::memset(h.bytes, 0, sizeof h.bytes);
    std::memcpy(h.bytes, bytesof(chunk) + 8, static_cast<size_t>(bytes));
    h.patch.reset();
    const SndDataArea area{nullptr, 0, h.bytes, bytes};
    // A header that can't be read leaves a null patch, for which playstreamheader returns
    // kSndBadFormat.
    if (preparepatch(h.bytes, bytes, 0, area, &h.patch) < 0)
        h.patch.reset();
    return slot;
}

int32_t playstreamheader();

void dispatchheader(StreamPlayer &p, CdPacket *chunk) {
    const int32_t slot = readheader(p, chunk);
    if (p.queueMode) {
        p.sectionsLive += 1;
        p.filesRequested = std::max(p.filesRequested - 1, 0);
        std::memcpy(p.lastFormat, p.newFormat, kPatchFormatBytes);
        std::memset(p.newFormat, 0, kPatchFormatBytes);
        if (const SndPatch *patch = p.headers[slot].patch.get())
            patchformat(*patch, p.newFormat);
        if (p.headerSeen && std::memcmp(p.lastFormat, p.newFormat, kPatchFormatBytes) != 0) {
            // What is queued plays on the previous header first.
            if (p.state != kStreamPlaying && p.state != kStreamFormatChange)
                playstreamheader();
            // Comes after playstreamheader, which sets the state to playing. From here the pump
            // takes no more packets until the queue has played out, so chunks in the new format
            // stay out of it.
            p.state = kStreamFormatChange;
        }
        p.headerSeen = 1;
    }
    // Set last, because the playstreamheader call above has to start the voice with the header
    // that the queued chunks belong to.
    p.latest = slot;
}

void dispatchcount(StreamPlayer &p, const CdPacket *chunk) {
    int32_t w = p.ringWrite.load();
    // Moves on unless the current entry is both the one being read and used up. With read and
    // write at 0 and 5 chunks left there, the new count goes into entry 1.
    if (p.ringRead.load() != w || p.sectionRing[w].load() > 0)
        w = (w + 1) % kStreamSections;
    p.sectionRing[w] = static_cast<int32_t>(loadle32(bytesof(chunk) + 8));
    p.ringWrite = w;
}

// The stream is starting: the stored stream volume (set or faded while no
// voice played) is where the new voice goes.
void followstreamvolume(int32_t handle) {
    setstreamvoice(handle);
    const int32_t stored = storedstreamvolume();
    const int32_t start = player().volume == 255 ? 127 : player().volume;
    if (stored != start)
        fadevoicevolume(handle, kRestartFadeTicks, stored);
}

int32_t playstreamheader() {
    StreamPlayer &p = player();
    if (p.voice >= 0 && voicedone(p.voice) == 0)
        return kSndBusy;
    if (p.latest < 0 || !p.headers[p.latest].patch)
        return kSndBadFormat;
    SndPlayParams params{};
    defaultplayparams(&params);
    params.volume = p.volume;
    params.pan = p.pan;
    params.bend = p.bend;
    params.send = p.send;
    p.playing = p.latest;
    const int32_t handle = playpatch(p.headers[p.latest].patch.get(), params);
    // A failed start leaves the state as it was, so a priming queue tries again on the next pump.
    if (handle < 0)
        return handle;
    p.voice = handle;
    p.voiceIndex = voiceindex(handle);
    // Taken from the voice, in place of what startstreamvoice stored; streambufferedms divides by
    // it.
    p.blockRate = sndvoice(p.voiceIndex).blockRate;
    p.state = kStreamPlaying;
    setloadhook(streamloadhook);
    followstreamvolume(handle);
    return handle;
}

bool nopacket(const CdPacket *packet) { return packet == nullptr; }

bool endoffile(const CdPacket *packet) { return packet == CDSTREAM_ENDOFFILE; }

void primepass(StreamPlayer &p) {
    for (;;) {
        if (!p.queueMode && p.primed >= p.primeTarget)
            return;
        // A full queue is treated like a missing packet, which leaves the packet in the stream for
        // a later pass.
        CdPacket *packet = queuefull() ? nullptr : cdstreamgetpacket(p.stream);
        if (nopacket(packet)) {
            // Queue mode starts its voice at the target, or earlier if at least one chunk is there
            // and waiting brings no more: a file of 4 chunks starts with those 4 once the stream
            // is idle.
            if (p.queueMode && (p.primed >= p.primeTarget ||
                                (p.primed > 0 && (queuefull() || cdstreamfull(p.stream) || cdstreamidle()))))
                playstreamheader();
            return;
        }
        if (endoffile(packet)) {
            if (p.queueMode && p.primed > 0)
                playstreamheader();
            return;
        }
        const int32_t kind = dispatchstreamchunk(packet);
        if (kind == kChunkData)
            ++p.primed;
        // dispatchheader may have changed the state because of a new format, and priming must not
        // go on then.
        if (kind == kChunkHeader && p.state != kStreamPriming)
            return;
    }
}

void finishload(StreamPlayer &p) {
    p.wantedMs = 0;
    loaddone();
    if (p.loadCallback)
        p.loadCallback(0);
}

void playpass(StreamPlayer &p) {
    while (!queuefull()) {
        CdPacket *packet = cdstreamgetpacket(p.stream);
        if (nopacket(packet))
            break;
        // The end-of-file value is a mark, not a chunk, so it is neither dispatched nor released.
        if (endoffile(packet))
            continue;
        // A header can switch the state to format change, so the packets behind it wait for the
        // next pump.
        if (dispatchstreamchunk(packet) == kChunkHeader)
            break;
    }
    if (p.wantedMs == 0 || p.state != kStreamPlaying)
        return;
    const int32_t buffered = streambufferedms();
    if (buffered >= p.wantedMs || cdstreamfull(p.stream) || cdstreamidle())
        finishload(p);
}

// The new header's format differs: once what is queued has played out, the
// voice stops and the new header primes a new one.
void formatchangepass(StreamPlayer &p) {
    // Reaches 0 with the last chunk still in the queue, once the fetch has turned that chunk to
    // silence.
    if (streampending() != 0)
        return;
    // A stopped voice may not be done at once; the state then stays as it is and the next pump
    // looks again.
    if (voicedone(p.voice) == 0) {
        stopvoice(p.voice);
        if (voicedone(p.voice) == 0)
            return;
    }
    // The old section's last chunk is flushed, not dequeued.
    dropsection(p);
    resetstreamplayer();
    p.state = kStreamPriming;
}

template <typename Fn>
int32_t started(Fn fn) {
    if (!soundstarted())
        return kSndNotStarted;
    // The lock has to nest: streampump holds it when it calls streambufferedms, which takes it
    // again and calls streampending.
    SoundLock hold;
    return fn(player());
}

void copyname(char *to, const char *name) {
    std::strncpy(to, name, kNameBytes - 1);
    to[kNameBytes - 1] = 0;
}

// Polls the task list until done() or `ticks` voice-service ticks pass (or,
// should the service not run, about as long at its slowest rate).
template <typename Done>
bool pollfor(int32_t ticks, Done done) {
    const uint32_t start = soundserviceticks();
    const uint32_t startMs = gettickms();
    // 16 ms for each tick plus a second: 200 ticks allow 4200 ms.
    const uint32_t mostMs = static_cast<uint32_t>(std::max(ticks, 0)) * 16u + 1000u;
    while (!done()) {
        if (static_cast<int32_t>(soundserviceticks() - start) > ticks || gettickms() - startMs > mostMs)
            return false;
        polltasks(0);
        threadsleep(1);
    }
    return true;
}

}  // namespace

void clearstreamplayer() {
    StreamPlayer &p = player();
    // Only forgets the queue. Chunks that should go back to the stream have to be flushed before
    // this.
    p.head = 0;
    p.tail = 0;
    p.current = nullptr;
    resetcounters(p);
    for (HeaderSlot &h : p.headers)
        h.patch.reset();
    p.latest = p.playing = -1;
    p.queueMode = 0;
    p.stream = nullptr;
    p.filesRequested = 0;
    p.sectionsLive = 0;
    p.headerSeen = 0;
    p.lastFile[0] = 0;
    std::memset(p.lastFormat, 0, sizeof p.lastFormat);
    std::memset(p.newFormat, 0, sizeof p.newFormat);
}

void bindstreamplayer(CdStream *stream, uint8_t queueMode, uint8_t endMarks) {
    clearstreamplayer();
    StreamPlayer &p = player();
    p.stream = stream;
    p.queueMode = queueMode;
    p.endMarks = endMarks;
}

// Takes over the chunk. A data chunk stays in the queue until the fetch or a flush releases it;
// the other kinds, unknown tags and chunks that are too short are released before the return.
int32_t dispatchstreamchunk(CdPacket *chunk) {
    StreamPlayer &p = player();
    const bool sized = chunk->size >= kDataOffset;
    if (tagis(chunk, "SCDl") && sized) {
        appendchunk(p, chunk);
        return kChunkData;
    }
    int32_t kind = kSndBadLayout;
    if (tagis(chunk, "SCHl")) {
        dispatchheader(p, chunk);
        kind = kChunkHeader;
    } else if (tagis(chunk, "SCCl") && sized) {
        dispatchcount(p, chunk);
        kind = kChunkCount;
    } else if (tagis(chunk, "SCLl") && sized) {
        cdstreamjump(p.stream, static_cast<int32_t>(loadle32(bytesof(chunk) + 8)));
        kind = kChunkLoop;
    } else if (tagis(chunk, "SCEl")) {
        p.endCount += 1;
        if (p.endMarks == 0 && queued() > 0)
            p.slots[(p.tail.load() - 1) % kStreamQueueSlots].endMark = true;
        kind = kChunkEnd;
    }
    release(chunk);
    return kind;
}

// Returns 1 when starving, while null data ends the stream. The last chunk stays queued after
// being handed out. With A and B queued, A is handed out and dequeued, then B is handed out, then
// B is silenced and 1 returned; when C has arrived, the next call drops B and hands out C.
int32_t streamfetch(const uint8_t **data, int32_t *frames, int32_t *bytes) {
    StreamPlayer &p = player();
    static const uint8_t nothing[4] = {};
    uint32_t n = queued();
    if (n == 0) {
        // Nothing has come yet: silence, and the voice lives on.
        *data = nothing;
        *frames = *bytes = 0;
        return 1;
    }
    if (p.fetchState != kFetchNormal && n > 1) {
        dequeue(p);
        p.fetchState = kFetchNormal;
        --n;
    }
    QueueSlot &s = p.slots[p.head.load() % kStreamQueueSlots];
    if (n > 1) {
        handout(s, data, frames, bytes);
        dequeue(p);
        return 0;
    }
    if (s.endMark) {
        // The end: the marked chunk is released unplayed and the voice ends.
        dequeue(p, false);
        // dequeue has just made the marked chunk current. No more fetches are expected after the
        // end, so it is released here and cleared, which keeps a later flush from releasing it
        // twice.
        release(p.current);
        p.current = nullptr;
        *data = nullptr;
        *frames = *bytes = 0;
        return 0;
    }
    handout(s, data, frames, bytes);
    if (p.fetchState == kFetchNormal) {
        p.fetchState = kFetchHandedOnce;
        return 0;
    }
    if (p.fetchState == kFetchHandedOnce) {
        const int32_t channel = p.voiceIndex.load();
        if (channel >= 0)
            fillsilence(reinterpret_cast<uint8_t *>(s.chunk) + kDataOffset, s.chunk->size - kDataOffset, s.frames,
                        channel);
        p.fetchState = kFetchStarving;
    }
    return 1;
}

// Moves head, which otherwise belongs to the fetch, so it may only run while no voice is fetching.
// haltstream and formatchangepass wait for the voice to be done first.
void flushstreamqueue() {
    StreamPlayer &p = player();
    for (uint32_t h = p.head.load(); h != p.tail.load(); ++h)
        release(p.slots[h % kStreamQueueSlots].chunk);
    release(p.current);
    p.current = nullptr;
    p.head = p.tail.load();
    p.queuedCount = 0;
    p.queuedBytes = 0;
}

void streampump() {
    if (!soundstarted())
        return;
    SoundLock hold;
    StreamPlayer &p = player();
    switch (p.state) {
    case kStreamPriming: primepass(p); break;
    case kStreamPlaying: playpass(p); break;
    case kStreamFormatChange: formatchangepass(p); break;
    default: break;
    }
}

void streamloadhook(int32_t ms) {
    // Nothing to wait for: a load that gives no time is done at once.
    if (ms < 1 || !soundstarted()) {
        loaddone();
        return;
    }
    SoundLock hold;
    StreamPlayer &p = player();
    const int32_t buffered = streambufferedms();
    if (buffered >= ms || cdstreamidle() || (cdstreamfull(p.stream) && cdstreampending(p.stream) == 0)) {
        loaddone();
        return;
    }
    // From here on playpass watches the buffer and ends the load through finishload.
    p.wantedMs = ms;
    if (p.loadCallback)
        p.loadCallback(ms);
}

int32_t startstream(CdStream *stream, int32_t n, int32_t timeout, uint8_t endMarks) {
    if (!soundstarted())
        return kSndNotStarted;
    if (streamopen())
        return kSndNoWindow;
    if (n < 1 || !stream)
        return kSndBadArgument;
    StreamPlayer &p = player();
    {
        SoundLock hold;
        if (p.state != kStreamIdle)
            return kSndBusy;
        p.stream = stream;
        resetstreamplayer();
        p.queueMode = 0;
        p.endMarks = endMarks;
        // The queue can't hold more than its slots, so a larger target would never be reached.
        p.primeTarget = std::min(n, kStreamQueueSlots);
        p.state = kStreamPriming;
    }
    // Runs without the lock, which streampump takes for itself. After a timeout the count returned
    // can be below the target.
    pollfor(timeout, [&p]() {
        streampump();
        return p.primed >= p.primeTarget;
    });
    SoundLock hold;
    return p.primed;
}

int32_t startstreamvoice(uint8_t blockRate, uint8_t volume) {
    return started([blockRate, volume](StreamPlayer &p) {
        if (p.state == kStreamPlaying)
            return kSndBusy;
        p.blockRate = blockRate;
        p.volume = volume;
        p.pan = p.bend = p.send = 255;
        return playstreamheader();
    });
}

int32_t streamtime() {
    return started([](StreamPlayer &p) { return p.state == kStreamIdle ? kSndNoSource : p.handed.load(); });
}

int32_t openstreamqueue(CdStream *stream, const SndPlayParams &params) {
    return started([stream, &params](StreamPlayer &p) {
        if (streamopen())
            return kSndNoWindow;
        if (!stream)
            return kSndBadArgument;
        p.stream = stream;
        p.volume = params.volume;
        p.pan = params.pan;
        p.bend = params.bend;
        p.send = params.send;
        p.queueMode = 1;
        p.primeTarget = kQueuePrimeTarget;
        p.lastFile[0] = 0;
        p.filesRequested = 0;
        p.sectionsLive = 0;
        p.headerSeen = 0;
        // Leaves the state idle: no packet is read until queuestreamfile names the first file.
        resetstreamplayer();
        return 0;
    });
}

int32_t queuestreamfile(const char *name, int32_t offset) {
    return started([name, offset](StreamPlayer &p) {
        if (!streamopen())
            return kSndNoSource;
        if (!name)
            return kSndBadArgument;
        // Idle means the first file since the opening or since a halt, so the stream is sent
        // straight to it instead of queuing it behind another.
        if (p.state == kStreamIdle) {
            if (offset == 0) {
                cdstreamrestart(p.stream, name);
            } else {
                cdstreamprime(p.stream, name);
                cdstreamjump(p.stream, offset);
            }
            resetstreamplayer();
            p.state = kStreamPriming;
        } else {
            if (p.filesRequested + p.sectionsLive.load() >= kFilesInFlight)
                return kSndQueueFull;
            // An offset asks for room for two entries, the file and the jump into it.
            if (!cdstreamcanqueue(offset == 0 ? 1 : 2))
                return kSndQueueFull;
            if (offset == 0) {
                cdstreamappend(p.stream, name);
            } else {
                // When the file is the one queued last, only the jump is added.
                if (std::strncmp(name, p.lastFile, kNameBytes) != 0)
                    cdstreamappendidle(p.stream, name);
                cdstreamjumpnext(p.stream, offset);
            }
        }
        p.filesRequested += 1;
        copyname(p.lastFile, name);
        return 0;
    });
}

int32_t haltstream() {
    if (!soundstarted())
        return kSndNotStarted;
    StreamPlayer &p = player();
    int32_t voice = 0;
    {
        SoundLock hold;
        voice = p.voice;
        if (voice >= 0)
            stopvoice(voice);
    }
    // Waits without the lock, so that the tasks and threads that need it can go on. On a timeout
    // the queue is kept, as the voice may still be reading its chunks.
    if (!pollfor(kHaltTicks, [voice]() { return voicedone(voice) != 0; }))
        return kSndTimeout;
    SoundLock hold;
    flushstreamqueue();
    p.filesRequested = 0;
    p.sectionsLive = 0;
    p.headerSeen = 0;
    p.state = kStreamIdle;
    p.voice = -1;
    p.voiceIndex = -1;
    p.lastFile[0] = 0;
    setloadhook(nullptr);
    // The stream hook stays set, so the stream still counts as open. A later queuestreamfile finds
    // the state idle, and resetstreamplayer adds the task again.
    removetask(pumptask);
    p.pumpRegistered = false;
    return 0;
}

int32_t stopstream() {
    if (!soundstarted())
        return kSndNotStarted;
    if (!streamopen())
        return kSndNoSource;
    setloadhook(nullptr);
    const int32_t halted = haltstream();
    // The stream hook is still set at this point, so after a failed halt stopstream can be called
    // again.
    if (halted < 0)
        return halted;
    SoundLock hold;
    removetask(pumptask);
    player().pumpRegistered = false;
    setsoundhook(kSndHookStream, nullptr);
    mixsetstreamhook(nullptr);
    return 0;
}

int32_t streampending() {
    return started([](StreamPlayer &p) {
        if (p.state == kStreamIdle)
            return kSndNoSource;
        // A silenced last chunk has nothing left to play and isn't counted: 1 queued while
        // starving gives 0.
        return p.queuedCount.load() - (p.fetchState == kFetchStarving ? 1 : 0);
    });
}

int32_t streambufferedms() {
    return started([](StreamPlayer &p) {
        if (p.state == kStreamIdle || p.state == kStreamPriming)
            return kSndNoSource;
        if (p.blockRate == 0)
            return kSndBadFormat;
        // 6 pending chunks at a block rate of 4 give 1500 ms.
        return streampending() * 1000 / p.blockRate;
    });
}

// Runs on for the whole program; no reset here sets it back.
int32_t streamendcount() { return player().endCount; }

// The callback gets the wanted time when a load starts to wait and 0 when the wait ends, both
// times with the lock held.
void setstreamloadcallback(void (*callback)(int32_t ms)) { player().loadCallback = callback; }

namespace {

// What the tests look at (the arrangement service queues files from the
// background task).
template <typename Fn>
auto peek(Fn fn) {
    return peeklocked([&fn]() { return fn(player()); });
}

}  // namespace

uint8_t streamstate() {
    return peek([](const StreamPlayer &p) { return p.state; });
}
int32_t streamvoice() {
    return peek([](const StreamPlayer &p) { return p.voice; });
}
const SndPatch *streamheaderpatch() {
    // The patch belongs to its header slot and is destroyed when another header is read into that
    // slot.
    return peek([](const StreamPlayer &p) { return p.latest < 0 ? nullptr : p.headers[p.latest].patch.get(); });
}
std::string streamlastfile() {
    return peek([](const StreamPlayer &p) { return std::string(p.lastFile); });
}
int32_t streamfilesrequested() {
    return peek([](const StreamPlayer &p) { return p.filesRequested; });
}
int32_t streamsectionslive() { return player().sectionsLive; }
