// The data-file reader: bytes and 32-bit little-endian integers from a file
// or from an image already in memory. Data files are expected to be complete:
// a file read that comes up short ends the program with a message naming
// the file.
#pragma once

#include <cstdint>

#include "winfile.h"

// A block tagged "udffhandle" from the top of the main heap. In memory only.
struct udffhandle {
    uint8_t inmemory;  // 1 reads from the image, 0 from the file
    WinFileHandle file;  // file-backed handles
    const uint8_t *readptr;  // the next byte of the image
    char name[WINFILE_MAX_NAME + 1];  // the file's name, for the message of a failed read
};

// Exactly one of name and image is given. 0 when the file cannot be opened
// (whatever must says); with must set, no memory or bad usage is a fatal error.
udffhandle *Udff_Opena(const char *name, const void *image, int32_t must);
// n for an image; for a file the bytes read, and a read of none is fatal.
int32_t Udff_Read(udffhandle *handle, void *dst, int32_t n);
int32_t Udff_ReadByte(udffhandle *handle);
int32_t Udff_ReadInt(udffhandle *handle);
// Closes the file of a file-backed handle and frees the handle; null is ignored.
void Udff_Close(udffhandle *handle);
