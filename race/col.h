// The collection file of a track (".col", "COLL" version 11): a header,
// then a data block that starts with an offset table of its entries. Each
// entry carries its uint16 type at +4 and its element count at +6; the
// track world takes texture records (type 2), whole-track object instances
// and definitions (7, 8) and the slice ring (15).
#pragma once

#include <cstdint>

#include "core/core.h"

struct TrackCheck;

constexpr int32_t kColVersion = 11;
constexpr int32_t kColHeaderSize = 16;
constexpr uint16_t kColTextures = 2;
constexpr uint16_t kColInstances = 7;
constexpr uint16_t kColDefinitions = 8;
constexpr uint16_t kColSlices = 15;
constexpr int32_t kTextureRecordSize = 10;
constexpr int32_t kSliceSize = 36;

// The open handle, or 0 after a failed header (printed on the debug
// console). One collection file is open at a time.
WinFileHandle Col_OpenColFile(const char *name);
int32_t Col_EntryCount();
int32_t Col_DataSize();  // the header's size field
// Reads the data block (size - 16 bytes from offset 16); 1, or 0 when the
// file holds fewer bytes.
int32_t Col_ReadData(WinFileHandle handle, void *buffer);
const uint8_t *Col_Entry(const uint8_t *data, int32_t i);
void Col_CloseColFile(WinFileHandle handle);

// Whether a data block of dataSize bytes with entryCount entries is sound:
// its offset table and every entry of the types read lie inside it, with
// their counts and indexes inside the tables they name.
bool Col_CheckData(const uint8_t *data, int64_t dataSize, int32_t entryCount, TrackCheck &check);
