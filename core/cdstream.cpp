#include "cdstream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "byteorder.h"
#include "debug.h"
#include "file.h"
#include "memory.h"
#include "tasks.h"
#include "timer.h"

namespace {

constexpr int32_t kReaderLevel = 2;
constexpr int32_t kHeader = sizeof(CdPacket);
constexpr int32_t kSpeedBlock = 8192;
constexpr int32_t kSpeedMost = 262144;
constexpr uint32_t kSceneEndTag = 0x5343456C;  // "SCEl"
// A further command code that holds packets back while it is queued first.
constexpr int32_t kHoldingCode = 23;

std::atomic<CdStream *> gPrimary{nullptr};

class Locked {
public:
    explicit Locked(CdStream *s) : lock_(s->primary->lock) { entercritical(lock_); }
    ~Locked() { leavecritical(lock_); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    CriticalRecord *lock_;
};

int32_t roundUp(int32_t n, int32_t unit) { return (n + unit - 1) / unit * unit; }

// The bytes a packet takes in its ring: the packets after it stay aligned
// for their 32-bit header fields.
int32_t footprint(int32_t size) { return (size + 3) & ~3; }

uint32_t bigEndianTag(const uint8_t *p) { return loadbe32(p); }

void wake(CdStream *primary) {
    if (EventHandle event = primary->wakeevent)
        eventset(event);
}

bool isOpenCode(int32_t code) {
    return code == CDCMD_PLAY || code == CDCMD_RESTART || (code >= CDCMD_APPEND && code <= CDCMD_PRIME);
}

// Makes a stream record with its ring; 0 when either cannot be had.
CdStream *allocdstream(const char *name, int32_t ringSize, uint32_t flags, int32_t flag) {
    if (ringSize <= 0)
        return nullptr;
    int32_t size = roundUp(ringSize, CDSTREAM_RING_UNIT);
    DEBUG_SOURCE();
    auto *ring = static_cast<uint8_t *>(allocmem("CDBUFFER", size, flags));
    void *record = ring ? allocmem(name, sizeof(CdStream), flags) : nullptr;
    if (record == nullptr) {
        if (ring)
            freemem(ring);
        return nullptr;
    }
    pagehint(ring, size);
    pagehint(record, sizeof(CdStream));
    auto *s = new (record) CdStream{};
    s->ringstart = s->writepos = s->cursor = s->readpos = s->trimpos = ring;
    s->ringend = ring + size;
    s->ringsize = size;
    s->flag = flag;
    return s;
}

void freestream(CdStream *s) {
    freemem(s->ringstart);
    if (s->stage)
        freemem(s->stage);
    s->~CdStream();
    freemem(s);
}

// Ring bookkeeping; all under the primary's lock.

void rewindRing(CdStream *s) { s->writepos = s->cursor = s->readpos = s->trimpos = s->ringstart; }

void resetRing(CdStream *s) {
    rewindRing(s);
    s->pending = 0;
    s->released = 0;
}

// Forgets the packets not yet taken.
void dropBuffered(CdStream *s) {
    s->cursor = s->writepos = s->readpos;
    s->pending = 0;
}

void trimRing(CdStream *s) {
    while (s->trimpos != s->readpos) {
        auto *p = reinterpret_cast<CdPacket *>(s->trimpos);
        if (p->tag == CDPACKET_WRAP)
            s->trimpos = s->ringstart;
        else if (p->tag == CDPACKET_RELEASED)
            s->trimpos += footprint(p->size);
        else
            break;
    }
    // Everything reclaimed and nothing being filled: start again at the ring
    // start, so that any packet that fits the ring finds room.
    if (s->trimpos == s->readpos && s->readpos == s->writepos && s->cursor == s->writepos && s->primary->filling != s)
        rewindRing(s);
}

// Places a packet of size bytes (leaving 8 bytes for a marker) at the cursor,
// or after a wrap marker at the ring start; false when there is no room yet.
bool placePacket(CdStream *s, int32_t size) {
    int32_t need = footprint(size) + kHeader;
    if (s->trimpos <= s->cursor) {
        if (s->ringend - s->cursor >= need)
            return true;
        if (s->trimpos - s->ringstart < need)
            return false;
        auto *marker = reinterpret_cast<CdPacket *>(s->cursor);
        marker->tag = CDPACKET_WRAP;
        marker->size = kHeader;
        s->cursor = s->ringstart;
        return true;
    }
    return s->trimpos - s->cursor >= need;
}

bool requestPending(CdStream *primary) { return primary->requested != 0; }

bool inChain(CdStream *primary, CdStream *s) {
    for (CdStream *t = primary; t != nullptr; t = t->next)
        if (t == s)
            return true;
    return false;
}

enum class Room { Placed, Request, Gone };

// Waits until the stream has room for a packet of size bytes. A request
// arriving meanwhile gives the step up, as does the stream being closed.
Room waitForRoom(CdStream *primary, CdStream *s, int32_t size) {
    for (;;) {
        {
            Locked lock(primary);
            if (requestPending(primary))
                return Room::Request;
            if (!inChain(primary, s))
                return Room::Gone;
            trimRing(s);
            if (placePacket(s, size)) {
                primary->filling = s;
                return Room::Placed;
            }
            primary->waiting = 1;
        }
        setasyncwinfile(primary->file, 1);
        eventwait(primary->wakeevent);
        setasyncwinfile(primary->file, 0);
        primary->waiting = 0;
    }
}

// The packet at the cursor is complete: the consumer may take it. Gives the
// stream after it, read while a closing thread still waits for this one.
CdStream *finishPacket(CdStream *primary, CdStream *s, int32_t size) {
    Locked lock(primary);
    s->cursor += footprint(size);
    s->writepos = s->cursor;
    s->pending += size - kHeader;
    primary->filling = nullptr;
    return s->next;
}

// An 8-byte packet {tag, 8} into every ring of the chain; false when given up.
bool markEveryRing(CdStream *primary, bool endOfFile) {
    for (CdStream *s = primary; s != nullptr;) {
        Room room = waitForRoom(primary, s, kHeader);
        if (room == Room::Request)
            return false;
        if (room == Room::Gone)
            return true;  // closed meanwhile: the streams after it go without
        auto *p = reinterpret_cast<CdPacket *>(s->cursor);
        p->tag = endOfFile ? CDPACKET_END : static_cast<int32_t>(s->tagvalue);
        p->size = kHeader;
        // Once finished, a secondary may be closed and freed at any moment.
        s = finishPacket(primary, s, kHeader);
    }
    return true;
}

// Reading the file.

void closeFile(CdStream *p) {
    if (p->file != 0)
        streamclose(p->file);
    p->file = 0;
}

// Reads the next block behind what the stage holds; false at the file's end.
bool readBlock(CdStream *p) {
    if (p->nextread >= p->fileend)
        return false;
    int32_t kept = p->stagelen - p->stageoff;
    memmove(p->stage, p->stage + p->stageoff, static_cast<size_t>(kept));
    p->stageoff = 0;
    p->stagelen = kept;
    int32_t got = streamread(p->file, p->stage + kept, p->readblock / p->unit);
    if (got <= 0)
        return false;
    p->stagelen += got;
    p->nextread += got;
    return true;
}

int32_t staged(const CdStream *p) { return p->stagelen - p->stageoff; }

// The file offset of the next byte to route.
int32_t routePosition(const CdStream *p) { return p->nextread - staged(p); }

bool openCommandFile(CdStream *p) {
    closeFile(p);
    CdCommand *command = p->current;
    p->current = nullptr;
    int32_t base = 0, size = 0, unit = 0;
    WinFileHandle file = 0;
    bool opened = command != nullptr && streamopen(command->name, &file, &base, &size, &unit) && unit > 0;
    p->file = file;
    if (command != nullptr)
        freecdcommand(p, command);
    if (!opened) {
        closeFile(p);
        return false;
    }
    p->unit = unit;
    int32_t most = (p->stagecap - kHeader) / unit * unit;
    p->readblock = std::min(std::max(unit, p->blocksize / unit * unit), most);
    if (p->readblock <= 0) {
        closeFile(p);
        return false;
    }
    p->filebase = base;
    p->filesize = size;
    p->fileend = base + size;
    p->fileposition = base;
    p->stagelen = p->stageoff = 0;
    p->nextread = base;
    return true;
}

// Seeks to the start position and fills the first block.
void startReading(CdStream *p, bool drop) {
    if (drop) {
        Locked lock(p);
        for (CdStream *s = p; s != nullptr; s = s->next)
            dropBuffered(s);
    }
    p->fileposition = p->startposition;
    int32_t aligned = p->file != 0 ? streamseek(p->file, p->startposition) : 0;
    p->misalign = p->startposition - aligned;
    p->nextread = aligned;
    p->stagelen = p->stageoff = 0;
    if (p->file != 0 && p->startposition < p->filebase) {
        // A start before the file (a jump by a negative value) has nothing
        // to stream: the file ends at once.
        p->nextread = p->fileend;
        p->state = CDSTATE_ROUTING;
        return;
    }
    if (p->file == 0 || !readBlock(p) || staged(p) < p->misalign) {
        p->state = p->file != 0 ? CDSTATE_ROUTING : CDSTATE_IDLE;
        p->stageoff = p->stagelen;
        return;
    }
    p->stageoff = p->misalign;
    p->state = CDSTATE_ROUTING;
}

CdStream *destinationOf(CdStream *p, uint32_t tag) {
    for (CdStream *s = p->next; s != nullptr; s = s->next)
        if ((tag & s->tagmask) == s->tagvalue)
            return s;
    return p;
}

bool queuedCommand(CdStream *p) {
    Locked lock(p);
    return p->queuehead != nullptr;
}

// Routes one chunk to its ring; at the end of the file, or at a damaged
// chunk, every ring gets its marker and the reader goes idle.
void routeChunk(CdStream *p) {
    while (staged(p) < kHeader)
        if (!readBlock(p)) {
            // What is left is too short for a chunk header.
            if (markEveryRing(p, staged(p) == 0))
                p->state = CDSTATE_IDLE;
            return;
        }
    const uint8_t *header = p->stage + p->stageoff;
    uint32_t tag = bigEndianTag(header);
    if (tag == kSceneEndTag && queuedCommand(p)) {
        p->state = CDSTATE_IDLE;
        return;
    }
    int32_t size;
    memcpy(&size, header + 4, sizeof size);
    int32_t marker;
    memcpy(&marker, header, sizeof marker);
    CdStream *dest;
    int32_t most;
    {
        // Under the lock: a secondary may be closed once it is released.
        Locked lock(p);
        dest = destinationOf(p, tag);
        // A secondary takes no chunk above half of its ring.
        most = dest->flag != 0 ? dest->ringsize - kHeader : dest->ringsize / 2;
    }
    // A chunk must hold its header, fit its ring with the room for a marker
    // and end within the file; its tag must not read as a marker.
    bool damaged = size < kHeader || size > most || size > p->fileend - routePosition(p) ||
                   (marker >= CDPACKET_END && marker <= CDPACKET_WRAP);
    if (damaged) {
        if (markEveryRing(p, false))
            p->state = CDSTATE_IDLE;
        return;
    }
    // Given up for a request, or for a stream closed meanwhile (the chunk is
    // routed again).
    if (waitForRoom(p, dest, size) != Room::Placed)
        return;
    uint8_t *to = dest->cursor;
    int32_t left = size;
    while (left > 0) {
        if (staged(p) == 0 && !readBlock(p))
            break;  // the file ended early after all
        int32_t n = std::min(left, staged(p));
        memcpy(to, p->stage + p->stageoff, static_cast<size_t>(n));
        to += n;
        p->stageoff += n;
        left -= n;
    }
    if (left > 0) {
        {
            Locked lock(p);
            p->filling = nullptr;
        }
        if (markEveryRing(p, false))
            p->state = CDSTATE_IDLE;
        return;
    }
    finishPacket(p, dest, size);
    p->fileposition = routePosition(p);
}

void resetChain(CdStream *p) {
    Locked lock(p);
    for (CdStream *s = p; s != nullptr; s = s->next)
        resetRing(s);
}

void idle(CdStream *p) {
    CdCommand *command = nullptr;
    {
        Locked lock(p);
        trimRing(p);
        command = p->queuehead;
        if (command != nullptr) {
            p->queuehead = command->next;
            if (p->queuehead == nullptr)
                p->queuetail = nullptr;
            command->next = nullptr;
            // Taking the command is what a take-next request asks for: left
            // standing, it would idle the reader again and lose the command.
            int32_t takeNext = CDSTATE_TAKENEXT;
            p->requested.compare_exchange_strong(takeNext, 0);
            p->startposition = p->filebase + command->value;
            p->state = command->code;
            if (isOpenCode(command->code))
                p->current = command;
            else
                freecdcommand(p, command);
        }
    }
    if (command == nullptr) {
        setasyncwinfile(p->file, 1);
        eventwait(p->wakeevent);
        setasyncwinfile(p->file, 0);
    }
}

void openAndGoOn(CdStream *p, int32_t code) {
    if (!openCommandFile(p)) {
        p->state = CDSTATE_IDLE;
        // A caller waiting for this command must not wait for ever.
        if (code == CDCMD_RESTART || code == CDCMD_PRIME)
            eventset(p->doneevent);
        return;
    }
    switch (code) {
    case CDCMD_PLAY:
    case CDCMD_OPENIDLE: {
        Locked lock(p);
        for (CdStream *s = p; s != nullptr; s = s->next)
            dropBuffered(s);
        break;
    }
    default: break;
    }
    switch (code) {
    case CDCMD_PLAY:
    case CDCMD_APPEND: p->state = CDCMD_JUMPNEXT; break;
    case CDCMD_RESTART:
        resetChain(p);
        eventset(p->doneevent);
        p->state = CDCMD_JUMP;
        break;
    case CDCMD_PRIME:
        resetChain(p);
        p->state = CDSTATE_IDLE;
        eventset(p->doneevent);
        break;
    default: p->state = CDSTATE_IDLE; break;
    }
}

void cdreaderthread() {
    CdStream *p = gPrimary;
    p->wakeevent = eventcreate();
    eventset(p->doneevent);
    for (;;) {
        {
            Locked lock(p);
            int32_t request = p->requested.exchange(0);
            if (request == CDSTATE_STOP)
                p->state = CDSTATE_STOP;
            else if (request == CDSTATE_TAKENEXT)
                p->state = CDSTATE_IDLE;
        }
        switch (int32_t state = p->state) {
        case CDSTATE_STOP: {
            closeFile(p);
            EventHandle event = p->wakeevent.exchange(0);
            eventclose(event);
            eventset(p->doneevent);
            return;
        }
        case CDSTATE_IDLE: idle(p); break;
        case CDCMD_PLAY:
        case CDCMD_APPEND:
        case CDCMD_OPENIDLE:
        case CDCMD_APPENDIDLE:
        case CDCMD_RESTART:
        case CDCMD_PRIME: openAndGoOn(p, state); break;
        case CDCMD_RESET:
            resetChain(p);
            eventset(p->doneevent);
            p->state = CDCMD_JUMP;
            break;
        case CDCMD_JUMP:
        case CDCMD_JUMPNEXT: startReading(p, state == CDCMD_JUMP); break;
        case CDSTATE_ROUTING:
            if (p->file == 0) {
                p->state = CDSTATE_IDLE;
                break;
            }
            routeChunk(p);
            break;
        default: p->state = CDSTATE_IDLE; break;
        }
    }
}

void stopcdstream(CdStream *p) {
    p->requested = CDSTATE_STOP;
    // Until the reader has ended (it may be waiting for ring space).
    threadwaitend(p->thread.handle, p->wakeevent);
    eventpoll(p->doneevent);
    osCloseObject(p->thread.handle);
    eventclose(p->doneevent);
    deletecritical(p->lock);
}

}  // namespace

CdStream *opencdstream(int32_t ringSize, int32_t blockSize, uint32_t allocFlags) {
    if (gPrimary != nullptr || blockSize <= 0)
        return nullptr;
    CdStream *p = allocdstream("CDSTREAM", ringSize, allocFlags, 1);
    if (p == nullptr)
        return nullptr;
    p->primary = p;
    p->blocksize = blockSize;
    // Room for a whole block of the largest unit, and a header left over.
    p->stagecap = std::max(blockSize, WINFILE_BLOCK_ROUNDING) + 2 * kHeader;
    DEBUG_SOURCE();
    p->stage = static_cast<uint8_t *>(allocmem("CDSTAGE", p->stagecap, allocFlags));
    p->lock = createcritical();
    p->doneevent = eventcreate();
    if (p->stage == nullptr || p->lock == nullptr) {
        deletecritical(p->lock);
        eventclose(p->doneevent);
        freestream(p);
        return nullptr;
    }
    initcdcommands(p);
    p->state = CDSTATE_IDLE;
    gPrimary = p;
    if (!threadcreate(cdreaderthread, 0, kReaderLevel, &p->thread)) {
        gPrimary = nullptr;
        deletecritical(p->lock);
        eventclose(p->doneevent);
        freestream(p);
        return nullptr;
    }
    eventwait(p->doneevent);
    return p;
}

CdStream *opensecondarystream(uint32_t tag, uint32_t mask, int32_t bufsize, uint32_t flags) {
    CdStream *p = gPrimary;
    if (p == nullptr)
        return nullptr;
    CdStream *s = allocdstream("SECCDSTREAM", bufsize, flags, 0);
    if (s == nullptr)
        return nullptr;
    s->primary = p;
    s->tagvalue = tag;
    s->tagmask = mask;
    Locked lock(p);
    CdStream *last = p;
    while (last->next != nullptr)
        last = last->next;
    last->next = s;
    return s;
}

void closecdstream(CdStream *stream) {
    if (stream == nullptr)
        return;
    CdStream *p = stream->primary;
    if (stream == p) {
        stopcdstream(p);
        gPrimary = nullptr;
        while (CdStream *s = p->next) {
            p->next = s->next;
            freestream(s);
        }
        freestream(p);
        return;
    }
    {
        Locked lock(p);
        CdStream *before = p;
        while (before->next != nullptr && before->next != stream)
            before = before->next;
        if (before->next != stream)
            return;
        before->next = stream->next;
        // The reader may be waiting for room in it: it must look again.
        wake(p);
        // The reader may be copying a chunk into it.
        while (p->filling == stream) {
            leavecritical(p->lock);
            threadsleep(1);
            entercritical(p->lock);
        }
    }
    freestream(stream);
}

void initcdcommands(CdStream *stream) {
    CdStream *p = stream->primary;
    Locked lock(p);
    p->pool = nullptr;
    for (CdCommand &command : p->commands) {
        command.next = p->pool;
        p->pool = &command;
    }
    p->queuehead = p->queuetail = p->current = nullptr;
}

CdCommand *takecdcommand(CdStream *stream) {
    CdStream *p = stream->primary;
    Locked lock(p);
    CdCommand *command = p->pool;
    if (command != nullptr) {
        p->pool = command->next;
        command->next = nullptr;
    }
    return command;
}

void freecdcommand(CdStream *stream, CdCommand *command) {
    if (command == nullptr)
        return;
    CdStream *p = stream->primary;
    Locked lock(p);
    command->next = p->pool;
    p->pool = command;
}

int32_t cdstreamcanqueue(int32_t n) {
    CdStream *p = gPrimary;
    if (p == nullptr)
        return 0;
    Locked lock(p);
    int32_t free = 0;
    for (CdCommand *c = p->pool; c != nullptr; c = c->next)
        ++free;
    return free >= n ? 1 : 0;
}

int32_t cdstreamqueue(CdStream *stream, const char *name, int32_t command, int32_t value, int32_t atOnce) {
    if (stream == nullptr)
        return 0;
    CdStream *p = stream->primary;
    CdCommand *c = takecdcommand(p);
    if (c == nullptr)
        return 0;
    memset(c->name, 0, sizeof c->name);
    if (name != nullptr)
        strncpy(c->name, name, sizeof c->name - 1);
    c->value = value;
    c->code = command;
    {
        Locked lock(p);
        if (p->queuetail != nullptr)
            p->queuetail->next = c;
        else
            p->queuehead = c;
        p->queuetail = c;
        if (atOnce && p->requested == 0)
            p->requested = CDSTATE_TAKENEXT;
    }
    wake(p);
    return 1;
}

int32_t cdstreamcommand(CdStream *stream, const char *name, int32_t command, int32_t value) {
    if (stream == nullptr)
        return 0;
    CdStream *p = stream->primary;
    bool fileOpen;
    {
        Locked lock(p);
        while (CdCommand *c = p->queuehead) {
            p->queuehead = c->next;
            c->next = p->pool;
            p->pool = c;
        }
        p->queuetail = nullptr;
        fileOpen = p->file != 0;
        eventpoll(p->doneevent);  // a signal of an earlier command is no answer
    }
    if (!cdstreamqueue(p, name, command, value, fileOpen))
        return 0;
    if (command == CDCMD_RESET || command == CDCMD_RESTART || command == CDCMD_PRIME)
        eventwait(p->doneevent);
    return 1;
}

int32_t cdstreamplay(CdStream *stream, const char *name) { return cdstreamcommand(stream, name, CDCMD_PLAY, 0); }
int32_t cdstreamrestart(CdStream *stream, const char *name) { return cdstreamcommand(stream, name, CDCMD_RESTART, 0); }
int32_t cdstreamprime(CdStream *stream, const char *name) { return cdstreamcommand(stream, name, CDCMD_PRIME, 0); }
int32_t cdstreamappend(CdStream *stream, const char *name) { return cdstreamqueue(stream, name, CDCMD_APPEND, 0, 0); }
int32_t cdstreamappendidle(CdStream *stream, const char *name) {
    return cdstreamqueue(stream, name, CDCMD_APPENDIDLE, 0, 0);
}
int32_t cdstreamjump(CdStream *stream, int32_t value) { return cdstreamqueue(stream, "", CDCMD_JUMP, value, 1); }
int32_t cdstreamjumpnext(CdStream *stream, int32_t value) {
    return cdstreamqueue(stream, "", CDCMD_JUMPNEXT, value, 0);
}

CdPacket *cdstreamgetpacket(CdStream *stream) {
    if (stream == nullptr)
        return nullptr;
    CdStream *p = stream->primary;
    Locked lock(p);
    if (CdCommand *head = p->queuehead) {
        int32_t code = head->code;
        if (code == CDCMD_RESET || code == CDCMD_RESTART || code == CDCMD_PRIME || code == kHoldingCode)
            return nullptr;
    }
    if (p->state == CDCMD_PLAY || p->state == CDCMD_JUMP)
        return nullptr;
    if (stream->readpos == stream->writepos)
        return nullptr;
    auto *packet = reinterpret_cast<CdPacket *>(stream->readpos);
    if (packet->tag == CDPACKET_WRAP) {
        stream->readpos = stream->ringstart;
        if (stream->readpos == stream->writepos)
            return nullptr;
        packet = reinterpret_cast<CdPacket *>(stream->readpos);
    }
    stream->readpos += footprint(packet->size);
    stream->pending -= packet->size - kHeader;
    stream->released += packet->size - kHeader;
    if (packet->tag == CDPACKET_END) {
        packet->tag = CDPACKET_RELEASED;
        wake(p);
        return CDSTREAM_ENDOFFILE;
    }
    return packet;
}

void cdstreamrelease(CdStream *stream, CdPacket *packet) {
    if (stream == nullptr || packet == nullptr || packet == CDSTREAM_ENDOFFILE)
        return;
    {
        Locked lock(stream);
        packet->tag = CDPACKET_RELEASED;
    }
    wake(stream->primary);
}

int32_t cdstreampending(CdStream *stream) {
    if (stream == nullptr)
        return 0;
    Locked lock(stream);
    return stream->pending;
}

int32_t cdstreamidle() {
    CdStream *p = gPrimary;
    if (p == nullptr)
        return 1;
    Locked lock(p);
    return p->state == CDSTATE_IDLE && p->queuehead == nullptr && p->requested == 0 ? 1 : 0;
}

int32_t cdstreamfull(CdStream *stream) { return stream != nullptr && stream->primary->waiting ? 1 : 0; }

int32_t cdstreamendcheck(CdStream *, intptr_t arg) { return arg == -1 ? 1 : 0; }

void cdstreamtrim(CdStream *stream) {
    if (stream == nullptr)
        return;
    Locked lock(stream);
    trimRing(stream);
}

int32_t cdstreamfree(CdStream *stream) {
    if (stream == nullptr)
        return 0;
    Locked lock(stream);
    uint8_t *limit = stream->trimpos <= stream->cursor ? stream->ringend : stream->trimpos;
    return static_cast<int32_t>(limit - stream->cursor);
}

int32_t cdstreamused(CdStream *stream) {
    if (stream == nullptr)
        return 0;
    Locked lock(stream);
    return stream->cursor > stream->trimpos ? static_cast<int32_t>(stream->trimpos - stream->ringstart) : 0;
}

int32_t cdspeedtest(const char *name1, const char *name2) {
    WinFileHandle first = 0, second = 0;
    int32_t size = 0;
    if (!streamopen(name1, &first, nullptr, &size, nullptr))
        return 0;
    bool same = strcmp(name1, name2) == 0;
    if (same)
        second = first;
    else if (!streamopen(name2, &second, nullptr, nullptr, nullptr)) {
        streamclose(first);
        return 0;
    }
    DEBUG_SOURCE();
    auto *buffer = static_cast<uint8_t *>(allocmem("STREAM", kSpeedBlock, 0));
    int32_t result = 0;
    if (buffer != nullptr) {
        auto readOne = [buffer](WinFileHandle file) {
            int32_t got = readwinfile(file, buffer, kSpeedBlock);
            polltasks(0);
            return got;
        };
        readOne(first);
        int32_t n = std::min((size - kSpeedBlock) / kSpeedBlock * kSpeedBlock, kSpeedMost);
        uint32_t start = Timer_gTicks;
        for (int32_t done = 0; done < n; done += kSpeedBlock)
            readOne(first);
        int64_t ticks = Timer_gTicks - start;
        readOne(second);
        // A file too short to time gives no figure.
        if (n > 0) {
            int64_t perByte = std::max<int64_t>(1, (10 * ticks * 65536) / n);
            result = static_cast<int32_t>((int64_t{1000} << 16) / perByte);
        }
        freemem(buffer);
    }
    if (!same)
        streamclose(second);
    streamclose(first);
    return result;
}
