/*
 * Reads sequentially from a file or a memory image through one handle, whose inmemory flag picks
 * the path on every read and on close. The byte and integer readers go through Udff_Read and
 * insist on the full count, so callers need no error checks of their own. Failures set the debug
 * source position first and then end in fatalerror.
 */
#include "udff.h"

#include <cstdio>
#include <cstring>

#include "byteorder.h"
#include "debug.h"
#include "file.h"
#include "memory.h"

namespace {

constexpr const char *kSourceName = "udff";
constexpr int32_t kNoMemoryLine = 16;
constexpr int32_t kBadUsageLine = 24;
constexpr int32_t kReadFailedLine = 40;

void udffsource(int32_t line) {
    Debug_gSourceFile = kSourceName;
    Debug_gSourceLine = line;
}

// Ends the program with a message that names no file.
void udfffatal(int32_t line, const char *message) {
    udffsource(line);
    fatalerror("%s", message);
}

void udffreadfailed(const udffhandle *handle) {
    udffsource(kReadFailedLine);
    fatalerror("Udff_Read - cannot read %s\n", handle->name);
}

// Reads exactly n bytes, or ends the program.
void readexactly(udffhandle *handle, void *dst, int32_t n) {
    // Udff_Read may return fewer bytes from a file, such as 2 of 4; here that is fatal too.
    if (Udff_Read(handle, dst, n) != n)
        udffreadfailed(handle);
}

}  // namespace

udffhandle *Udff_Opena(const char *name, const void *image, int32_t must) {
    udffsource(kNoMemoryLine);
    auto *handle = static_cast<udffhandle *>(allocmem("udffhandle", sizeof(udffhandle), MEM_FROMTOP));
    if (!handle) {
        if (must)
            udfffatal(kNoMemoryLine, "Udff_Opena - not enough memory");
        return nullptr;
    }
    // True when both or neither are given. The handle is already allocated by then, so it has to
    // be freed.
    if ((name == nullptr) == (image == nullptr)) {
        freemem(handle);
        if (must)
            udfffatal(kBadUsageLine, "Udff_Opena - bad usage");
        return nullptr;
    }
    if (image) {
        // The image is not copied: it must outlive the handle, and closing does not free it.
        handle->inmemory = 1;
        handle->readptr = static_cast<const uint8_t *>(image);
        return handle;
    }
    handle->inmemory = 0;
    // Cuts a name that is too long for the field; the open below still uses the full name.
    std::snprintf(handle->name, sizeof handle->name, "%s", name);
    if (!openfile(name, &handle->file, nullptr, nullptr)) {
        freemem(handle);
        return nullptr;
    }
    return handle;
}

int32_t Udff_Read(udffhandle *handle, void *dst, int32_t n) {
    if (n <= 0)
        return 0;
    // The handle knows no image length, so the caller must keep n within what is left.
    if (handle->inmemory) {
        std::memcpy(dst, handle->readptr, size_t(n));
        handle->readptr += n;
        return n;
    }
    int32_t got = readfile(handle->file, dst, n);
    if (got == 0)
        udffreadfailed(handle);
    return got;
}

// The result is 0 to 255, never negative, so it cannot signal an end of data.
int32_t Udff_ReadByte(udffhandle *handle) {
    uint8_t byte = 0;
    readexactly(handle, &byte, 1);
    return byte;
}

int32_t Udff_ReadInt(udffhandle *handle) {
    uint8_t b[4] = {};
    readexactly(handle, b, 4);
    // The lowest byte comes first: 01 02 00 00 gives 513, and FF FF FF FF gives -1.
    return int32_t(loadle32(b));
}

void Udff_Close(udffhandle *handle) {
    if (!handle)
        return;
    if (!handle->inmemory)
        closefile(handle->file);
    freemem(handle);
}
