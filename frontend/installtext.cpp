// The "install.win" line table.
#include "installtext.h"

#include <cstring>

#include "core/core.h"

// Splits one private copy of the text into lines in place, so the table's pointers are valid only
// as long as that buffer lives. Loading reads the file into a temporary block, parses it and frees
// the block. Parsing and freeing both drop the previous table, so a pointer obtained earlier must
// not be kept across either.
char *InstallText_gLine[kInstallTextLines];

namespace {

constexpr const char *kInstallFile = "install.win";
constexpr int32_t kLabelLength = 3;

// The whole text with a terminator behind it; the lines point into it.
char *InstallText_gText;

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

void InstallText_Parse(const char *text, int32_t size) {
    // The old buffer goes before the copy, so text must not point into the current table. Clearing
    // also leaves null every line the new text does not reach.
    InstallText_Free();
    if (size < 0)
        size = 0;
    DEBUG_SOURCE();
    InstallText_gText = static_cast<char *>(allocmem(kInstallFile, size + 1, 0));
    if (!InstallText_gText)
        FATALERROR("InstallText_Parse: NO MEMORY FOR %s", kInstallFile);
    std::memcpy(InstallText_gText, text, static_cast<size_t>(size));
    InstallText_gText[size] = 0;

    char *p = InstallText_gText;
    char *end = InstallText_gText + size;
    for (int32_t line = 0; line < kInstallTextLines; ++line) {
        // The label is skipped whatever it holds, line breaks included.
        if (end - p < kLabelLength)
            break;
        p += kLabelLength;
        InstallText_gLine[line] = p;
        while (p < end && !isLineBreak(*p))
            ++p;
        if (p == end)
            break;
        *p++ = 0;
        while (p < end && isLineBreak(*p))
            ++p;
    }
    // The text tables are opened by their bare names.
    if (InstallText_gLine[kInstallTextFolder])
        InstallText_gLine[kInstallTextFolder][0] = 0;
}

int32_t InstallText_Load() {
    WinFileHandle file = 0;
    int32_t size = 0;
    if (!openfile(kInstallFile, &file, nullptr, &size)) {
        InstallText_Free();
        return 0;
    }
    DEBUG_SOURCE();
    char *text = static_cast<char *>(allocmem("install.tmp", size > 0 ? size : 1, 0));
    if (!text)
        FATALERROR("InstallText_Load: NO MEMORY FOR %s", kInstallFile);
    int32_t got = size > 0 ? readfile(file, text, size) : 0;
    closefile(file);
    // A failed read parses as zero bytes, leaving every line null while the result is still 1.
    InstallText_Parse(text, got > 0 ? got : 0);
    freemem(text);
    return 1;
}

void InstallText_Free() {
    if (InstallText_gText)
        freemem(InstallText_gText);
    InstallText_gText = nullptr;
    std::memset(InstallText_gLine, 0, sizeof InstallText_gLine);
}

const char *InstallText_Line(int32_t line) {
    if (line < 0 || line >= kInstallTextLines || !InstallText_gLine[line])
        return "";
    return InstallText_gLine[line];
}
