#include "userpath.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "startup.h"

namespace {

// One rule of the map: a path that begins with prefix (and ends with suffix,
// when given) goes into the per-user subfolder with the rest after the
// prefix; an exact rule matches the whole path and keeps it whole as the rest.
struct UserPathRule {
    const char *prefix;
    const char *suffix;
    bool exact;
    const char *subfolder;
};

constexpr UserPathRule UserPathRules[] = {
    {".\\fedata\\pc\\config\\", nullptr, false, "config"},       {".\\fedata\\pc\\save\\", nullptr, false, "save"},
    {".\\gamedata\\tmptrk\\", nullptr, false, "tmptrk"},         {"replay.rpy", nullptr, true, "tmptrk"},
    {"replay.rpy.tmp", nullptr, true, "tmptrk"},
    {".\\fedata\\pc\\stats\\prh\\", ".stf", false, "stats/prh"}, {".\\fedata\\pc\\stats\\", ".stf", false, "stats"},
};

bool endsWithFolded(const char *text, const char *suffix) {
    size_t length = strlen(text);
    size_t suffixLength = strlen(suffix);
    return length >= suffixLength && strcasecmp(text + length - suffixLength, suffix) == 0;
}

// The rule that applies to path, or null when the path stays unchanged.
const UserPathRule *ruleFor(const char *path) {
    if (!Platform_gUserFolder || !path)
        return nullptr;
    for (const UserPathRule &rule : UserPathRules) {
        bool matches =
            rule.exact ? strcasecmp(path, rule.prefix) == 0 : strncasecmp(path, rule.prefix, strlen(rule.prefix)) == 0;
        if (matches && (!rule.suffix || endsWithFolded(path, rule.suffix)))
            return &rule;
    }
    return nullptr;
}

const char *restOf(const char *path, const UserPathRule &rule) {
    return rule.exact ? path : path + strlen(rule.prefix);
}

bool hasParentComponent(const char *rest) {
    const char *part = rest;
    for (const char *p = rest;; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.')
                return true;
            if (*p == 0)
                return false;
            part = p + 1;
        }
    }
}

char *copyOf(const char *path) { return path ? strdup(path) : nullptr; }

// Frees a mapped name when the file call that used it returns.
struct MappedName {
    char *name = nullptr;
    bool escapes = false;  // the rest would leave the per-user folder
    ~MappedName() { free(name); }
};

// Maps path for a file call; false (errno as for a missing file) when the
// call must fail instead.
bool mapForFileCall(const char *path, MappedName &mapped) {
    const UserPathRule *rule = ruleFor(path);
    mapped.escapes = rule && hasParentComponent(restOf(path, *rule));
    mapped.name = mapUserPath(path);
    if (mapped.escapes || !mapped.name) {
        errno = ENOENT;
        return false;
    }
    return true;
}

bool isSerialPort(const char *name) { return name && strncasecmp(name, "\\\\.\\com", 7) == 0; }

}  // namespace

char *joinUserPath(const char *subfolder, const char *rest) {
    const char *folder = Platform_gUserFolder ? Platform_gUserFolder : "";
    size_t size = strlen(folder) + strlen(subfolder) + strlen(rest) + 2;
    char *joined = static_cast<char *>(malloc(size));
    if (joined)
        snprintf(joined, size, "%s%s/%s", folder, subfolder, rest);
    return joined;
}

char *mapUserPath(const char *path) {
    const UserPathRule *rule = ruleFor(path);
    if (!rule)
        return copyOf(path);
    char *mapped = joinUserPath(rule->subfolder, restOf(path, *rule));
    return mapped ? mapped : copyOf(path);
}

OsHandle platformCreateFile(const char *name, uint32_t access, uint32_t share, void *, OsCreation creation,
                            uint32_t flags, OsHandle) {
    if (isSerialPort(name))
        return osCreateFile(name, access, share, creation, flags);
    MappedName mapped;
    if (!mapForFileCall(name, mapped))
        return OsInvalidHandle;
    return osCreateFile(mapped.name, access, share, creation, flags);
}

int platformDeleteFile(const char *name) {
    MappedName mapped;
    if (!mapForFileCall(name, mapped))
        return 0;
    return osDeleteFile(mapped.name);
}

int platformMoveFile(const char *from, const char *to) {
    MappedName source, target;
    if (!mapForFileCall(from, source) || !mapForFileCall(to, target))
        return 0;
    return osMoveFile(source.name, target.name);
}

int platformSetCurrentDirectory(const char *name) {
    MappedName mapped;
    if (!mapForFileCall(name, mapped))
        return 0;
    return osSetCurrentDirectory(mapped.name);
}

FILE *openUserFile(const char *path, const char *mode) {
    MappedName mapped;
    if (!mapForFileCall(path, mapped))
        return nullptr;
    return fopen(osNativePath(mapped.name).c_str(), mode);
}
