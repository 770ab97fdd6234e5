// The stream player: one long sound at a time (music, a movie's sound) played
// through a single voice from a file of chunks that the CD stream reader
// delivers in order. A file is a sequence of sections, each a header chunk
// ("SCHl": a stream's patch), a count chunk ("SCCl"), its data chunks
// ("SCDl") and a loop ("SCLl") or end ("SCEl") chunk. The data chunks stay in
// the reader's ring, queued for the mixer's stream source, and are released
// once the mixer has moved past them.
//
// Two ways of feeding it: a supplier opens a chunk stream and primes the
// player with startstream, then starts the voice (movies); or the player is
// bound to the music stream with openstreamqueue and plays the files queued
// with queuestreamfile back to back, starting and restarting its voice by
// itself (music and arrangements). A polled task, the stream pump, moves the
// chunks; it also runs while long loads wait, through the load-progress hook.
//
// Results are the sound library's status codes: -10 not started, -16 a
// stream is already open, -14 nothing plays, -13 too much in flight, -17
// time-out, -8 bad argument, -1 a voice still plays.
#pragma once

#include <cstdint>

struct CdStream;
struct SndPlayParams;

// Supplier mode: primes the player from the stream until n data chunks are
// queued or `timeout` voice-service ticks have passed; the number queued.
// endMarks 0: an end chunk ends the voice after the data before it.
int32_t startstream(CdStream *stream, int32_t n, int32_t timeout, uint8_t endMarks);
// Starts the primed stream's voice at the volume (data chunks per second
// until the voice tells its own): the voice handle.
int32_t startstreamvoice(uint8_t blockRate, uint8_t volume);
// Data chunks handed to the mixer since the voice started: the stream clock.
int32_t streamtime();
// Queue mode on the stream, the voice to be played with the request's
// volume, pan, bend and send.
int32_t openstreamqueue(CdStream *stream, const SndPlayParams &params);
// Queues a file from a byte offset: while nothing plays the stream restarts
// on it; otherwise it follows what is queued (a nonzero offset into the file
// queued last only jumps).
int32_t queuestreamfile(const char *name, int32_t offset);
// Halts the stream and closes the player: 0, -10, -14, -17.
int32_t stopstream();
// Stops the voice, waits for it and empties the queue; the stream stays open.
int32_t haltstream();
// Data chunks queued and not yet played out.
int32_t streampending();
// What is queued, in ms of play (-7 before the voice tells its block rate).
int32_t streambufferedms();
// End chunks seen since the program started.
int32_t streamendcount();
// The arrangement player's load callback: told the ms a long load waits for
// (0 when it is over).
void setstreamloadcallback(void (*callback)(int32_t ms));
