// The per-user path map and the file calls that take a path: each maps the
// game's path into the per-user folder first.
#pragma once

#include <cstdint>
#include <cstdio>

#include "osfile.h"

// A fresh copy of path (free it with free()), redirected into the per-user
// folder when one is active and the path is a settings, save, statistics or
// temporary-track path.
char *mapUserPath(const char *path);

// A fresh copy (free it with free()) of user folder + subfolder + "/" + rest.
char *joinUserPath(const char *subfolder, const char *rest);

// A name whose first seven characters are "\\.\com" (any case) is a serial
// port and is passed unchanged; any other goes through the path map. A mapped
// name whose rest holds a ".." component would leave the per-user folder and
// fails as a missing file. The security and template arguments are unused.
OsHandle platformCreateFile(const char *name, uint32_t access, uint32_t share, void *security, OsCreation creation,
                            uint32_t flags, OsHandle templateFile);
int platformDeleteFile(const char *name);
// Both names go through the path map.
int platformMoveFile(const char *from, const char *to);
int platformSetCurrentDirectory(const char *name);
FILE *openUserFile(const char *path, const char *mode);
