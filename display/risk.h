// Depth sort: the render nodes of a view dropped into 1240 buckets of half
// a unit of depth and joined far to near (painter's order), plus a ground
// distance test and the integer reader of the display's text files.
#pragma once

#include <cstdint>

#include "core/core.h"

struct ProjVertex;
struct RenderList;
struct RenderNode;

inline constexpr int32_t kRiskBuckets = 1240;

// Both bucket blocks; at race load. Running out of memory is fatal.
void Risk_Init();
void Risk_Free();
// Every bucket emptied.
void Risk_Clear();
// Inserts each 36-byte quad node of a chain by its own depth; nodes culled
// or out of range are dropped from the chain. The second argument is not read.
void Risk_Insert(RenderNode *first, RenderNode *unused, Fix16 base, int32_t cull);
// A prepared list as one unit at the depth of four vertices; 1 inserted,
// 0 culled or out of range.
int32_t Risk_InsertList(ProjVertex *const (&v)[4], Fix16 base, RenderNode *head, RenderNode *tail, int32_t cull);
// One node, always with the side cull; 1 or 0.
int32_t Risk_InsertNode(ProjVertex *const (&v)[4], Fix16 base, RenderNode *node);
// The bucket of a depth: (depth + 10.0) >> 15.
int32_t Risk_BucketOf(Fix16 depth);
// Pushes a node onto the front of a bucket; buckets outside 0..1239 drop it.
void Risk_PushBucket(int32_t bucket, RenderNode *node);
// The buckets joined farthest first; the buckets keep their nodes.
RenderList Risk_Collect();
// 1 when max(|dx|, |dz|) + min(|dx|, |dz|) / 4 < limit.
int32_t Risk_Near2D(const Vec3 &a, const Vec3 &b, Fix16 limit);
// The next integer of the text between *cursor and end: characters other
// than digits and signs are skipped, a skipped "/" opens a comment that runs
// to and includes the next "/". The cursor moves past the number. Values
// beyond 32 bits saturate; no number before the end gives 0 with the
// cursor at the end.
int32_t Risk_ReadInt(const char **cursor, const char *end);
// The same, telling whether a number was there: 1 with *value set, or 0
// (no number before the end) with *value 0.
int32_t Risk_NextInt(const char **cursor, const char *end, int32_t *value);
