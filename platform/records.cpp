/*
 * Builds the records in memory as a fixed array of entries, then writes that array out in one
 * piece. The entries start as zeros and a text template may fill them in order. Whatever a short
 * template leaves unread stays zero.
 */
#include "records.h"

#include <cstring>

#include "userpath.h"

namespace {

constexpr int IgnoredLineLimit = 80;
constexpr int NameLimit = 10;

void skipLine(FILE *stream) {
    char line[IgnoredLineLimit];
    char *read = fgets(line, sizeof line, stream);
    (void)read;
}

void readTemplate(FILE *stream, RecordEntry *entries) {
    skipLine(stream);
    int discarded = 0;
    int assigned = fscanf(stream, "%d\n", &discarded);
    (void)assigned;
    // The newline in the format above skips all white space, blank lines included, so this drops
    // the next line that has text.
    skipLine(stream);
    readRecordEntry(stream, &entries[0]);
    for (int group = 0; group < 3; ++group) {
        skipLine(stream);
        // Entry 0 is already read, so group 0 fills 1 to 10 and group 2 fills 21 to 30.
        for (int i = 1; i <= 10; ++i)
            readRecordEntry(stream, &entries[group * 10 + i]);
    }
}

}  // namespace

void readRecordEntry(FILE *stream, RecordEntry *entry) {
    // At the end of the stream nothing is read and the name stays as it was.
    char *name = fgets(entry->name, NameLimit, stream);
    (void)name;
    for (char &c : entry->name)
        if (c == '\t' || c == '\n' || c == '\r')
            c = 0;
    // Fields from the first mismatch on keep their values.
    int assigned = fscanf(stream, "%hi\n%d\n%d\n", &entry->car, &entry->time, &entry->flag);
    (void)assigned;
}

void buildRecordsFileNamed(const char *templateName, const char *recordsName, int zeroFill) {
    RecordEntry entries[RecordEntryCount];
    memset(entries, 0, sizeof entries);
    if (!zeroFill) {
        if (FILE *stream = openUserFile(templateName, "r")) {
            readTemplate(stream, entries);
            fclose(stream);
        }
    }
    if (FILE *out = openUserFile(recordsName, "wb")) {
        fwrite(entries, 1, sizeof entries, out);
        fclose(out);
    }
}
