// The CD stream reader: one reader thread reads a file of chunks (each an
// 8-byte header {4-byte tag, int32 size including the header} and its data)
// in whole blocks and delivers every chunk whole, as a packet that never
// wraps, into a ring: the primary stream's, or that of a secondary stream
// whose tag filter matches. Consumers take packets, release them when done,
// and steer the reader with a small queue of commands.
#pragma once

#include <atomic>
#include <cstdint>

#include "thread.h"
#include "winfile.h"

// Ring packets: {int32 tag or marker, int32 size including these 8 bytes,
// data}.
struct CdPacket {
    int32_t tag;
    int32_t size;
};
static_assert(sizeof(CdPacket) == 8);

constexpr int32_t CDPACKET_WRAP = -1;  // the next packet is at the ring start
constexpr int32_t CDPACKET_RELEASED = -2;  // released by the consumer
constexpr int32_t CDPACKET_END = -3;  // end of the file (size 8)
// What cdstreamgetpacket gives for the end of the file.
inline CdPacket *const CDSTREAM_ENDOFFILE = reinterpret_cast<CdPacket *>(intptr_t{-1});

constexpr int32_t CDSTREAM_RING_UNIT = 4096;
constexpr int32_t CDSTREAM_COMMANDS = 8;
constexpr int32_t CDCOMMAND_NAME = 143;  // the last byte is always 0

// Command codes; the reader's states bear the same numbers.
constexpr int32_t CDCMD_PLAY = 1;  // open, drop buffered data, stream from the start
constexpr int32_t CDCMD_JUMP = 2;  // drop buffered data, read on from start + value
constexpr int32_t CDCMD_RESET = 11;  // reset every ring of the chain, then read on
constexpr int32_t CDCMD_RESTART = 13;  // open, reset every ring, stream; the caller waits
constexpr int32_t CDCMD_JUMPNEXT = 16;  // keep buffered data, read on from start + value
constexpr int32_t CDCMD_APPEND = 17;  // open after the current file, keep data, stream
constexpr int32_t CDCMD_OPENIDLE = 18;  // open, drop buffered data, stay idle
constexpr int32_t CDCMD_APPENDIDLE = 19;  // open, keep buffered data, stay idle
constexpr int32_t CDCMD_PRIME = 20;  // open, reset every ring, stay idle; the caller waits
constexpr int32_t CDSTATE_ROUTING = 3;
constexpr int32_t CDSTATE_IDLE = 7;
constexpr int32_t CDSTATE_STOP = 8;
constexpr int32_t CDSTATE_TAKENEXT = 15;  // a request: take the next command now

struct CdCommand {
    char name[CDCOMMAND_NAME];
    int32_t value;  // an offset
    int32_t code;
    CdCommand *next;
};

// A stream: the primary (named "CDSTREAM", with the reader, its events,
// lock and commands) or a secondary ("SECCDSTREAM"), which uses the
// primary's. Positions and counters are guarded by the primary's lock.
// In memory only.
struct CdStream {
    CdStream *next;  // the chain: primary first, then the secondaries
    CdStream *primary;
    uint8_t *ringstart, *ringend;  // the ring "CDBUFFER", a multiple of 4096 bytes
    uint8_t *writepos;  // end of the last complete packet
    uint8_t *cursor;  // where the reader is writing
    uint8_t *readpos;  // next packet for the consumer
    uint8_t *trimpos;  // oldest packet not yet reclaimed
    int32_t ringsize;
    int32_t flag;  // 1 for streams made by opencdstream
    int32_t pending;  // payload bytes of packets waiting in the ring
    int32_t released;  // payload bytes of packets taken
    uint32_t tagvalue, tagmask;  // a secondary's filter

    // Primary only.
    std::atomic<WinFileHandle> file;
    std::atomic<int32_t> state, requested;
    int32_t blocksize;  // as given; rounded to the file's unit when a file opens
    int32_t unit, readblock;
    int32_t filebase, fileend, filesize, fileposition, startposition;
    int32_t misalign;
    CdCommand commands[CDSTREAM_COMMANDS];
    CdCommand *pool, *queuehead, *queuetail, *current;
    ThreadRecord thread;
    EventHandle doneevent;
    std::atomic<EventHandle> wakeevent;
    CriticalRecord *lock;
    std::atomic<int32_t> waiting;  // the reader waits for ring space
    CdStream *filling;  // the stream the reader is copying into
    uint8_t *stage;  // the blocks read from the file
    int32_t stagecap, stagelen, stageoff, nextread;
};

// The primary stream with a ring of ringSize rounded up to 4096 bytes, or 0
// (also while a primary exists).
CdStream *opencdstream(int32_t ringSize, int32_t blockSize, uint32_t allocFlags);
// A secondary stream taking the chunks whose big-endian tag ANDed with mask
// equals tag (none larger than half of its ring); 0 without a primary.
CdStream *opensecondarystream(uint32_t tag, uint32_t mask, int32_t bufsize, uint32_t flags);
// The primary: stops the reader and frees the whole chain. A secondary:
// unlinks and frees it.
void closecdstream(CdStream *stream);

// Appends a command (0 when the pool is empty); with atOnce and no other
// request pending the reader takes the next command at once.
int32_t cdstreamqueue(CdStream *stream, const char *name, int32_t command, int32_t value, int32_t atOnce);
// Drops every queued command, queues this one (at once while a file is
// open) and, for 11, 13 and 20, waits until the reader has done it.
int32_t cdstreamcommand(CdStream *stream, const char *name, int32_t command, int32_t value);
int32_t cdstreamplay(CdStream *stream, const char *name);
int32_t cdstreamappend(CdStream *stream, const char *name);
int32_t cdstreamrestart(CdStream *stream, const char *name);
int32_t cdstreamappendidle(CdStream *stream, const char *name);
int32_t cdstreamprime(CdStream *stream, const char *name);
int32_t cdstreamjump(CdStream *stream, int32_t value);
int32_t cdstreamjumpnext(CdStream *stream, int32_t value);
// 1 when at least n command nodes are free.
int32_t cdstreamcanqueue(int32_t n);
CdCommand *takecdcommand(CdStream *stream);
void freecdcommand(CdStream *stream, CdCommand *command);
void initcdcommands(CdStream *stream);

// The next complete packet, 0 when there is none (or the reader is between
// files), or CDSTREAM_ENDOFFILE once for each end-of-file packet.
CdPacket *cdstreamgetpacket(CdStream *stream);
void cdstreamrelease(CdStream *stream, CdPacket *packet);
int32_t cdstreampending(CdStream *stream);
int32_t cdstreamidle();
int32_t cdstreamfull(CdStream *stream);
int32_t cdstreamendcheck(CdStream *stream, intptr_t arg);
// Reclaims the released packets and wrap markers up to the read position.
void cdstreamtrim(CdStream *stream);
// Bytes free ahead of the write cursor, and room at the ring start.
int32_t cdstreamfree(CdStream *stream);
int32_t cdstreamused(CdStream *stream);

// A figure of the drive's reading speed, larger for a faster drive, from
// timing up to 256 KB of the first file; 0 when a file does not open or the
// first is too short to time (at most one block beyond the first).
int32_t cdspeedtest(const char *name1, const char *name2);
