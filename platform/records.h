// The rebuild of a track's records file from its text template, done for the
// front end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One entry of a records file: 20 bytes, little-endian, no gaps.
struct RecordEntry {
    char name[10];  // NUL-padded
    int16_t car;
    int32_t time;  // 1/64 s
    int32_t flag;
};
static_assert(sizeof(RecordEntry) == 20);
static_assert(offsetof(RecordEntry, car) == 10 && offsetof(RecordEntry, time) == 12 &&
              offsetof(RecordEntry, flag) == 16);

constexpr int RecordEntryCount = 31;  // the best lap, then three groups of ten
constexpr int RecordsFileSize = RecordEntryCount * static_cast<int>(sizeof(RecordEntry));
static_assert(RecordsFileSize == 620);

// Reads one entry of a template: a name line of at most 9 characters, then
// the car, the time and the flag.
void readRecordEntry(FILE *stream, RecordEntry *entry);

// Writes the 620-byte records file recordsName (through the path map) from
// the template templateName, or as zeros when zeroFill is set or the template
// does not open. A records file that cannot be created is not written.
void buildRecordsFileNamed(const char *templateName, const char *recordsName, int zeroFill);

// The front end's name of the records file of a record index (its template
// for index + 20); the set used, 0 for a set outside both ranges.
int32_t Stattool_RecordFileName(int32_t index, char *out);

// Rebuilds the records file of record set 0..7.
inline void buildRecordsFile(int recordSet, int zeroFill) {
    char templateName[512] = {};
    char recordsName[512] = {};
    Stattool_RecordFileName(recordSet + 20, templateName);
    Stattool_RecordFileName(recordSet, recordsName);
    buildRecordsFileNamed(templateName, recordsName, zeroFill);
}
