// seeds: tarvex.conf.template
// The configuration file, line by line, as the start-up reads it.
#include <cstdio>

#include "fuzzsupport.h"
#include "platform/startup_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    std::FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!file)
        return 0;
    parseConfigFile(file);
    std::fclose(file);
    msaaAttributes(0);
    return 0;
}
