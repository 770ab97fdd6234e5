// seeds: fedata/pc/stats/*.ssf
// The records template (".ssf"): read entry by entry into a 620-byte
// records file, as the front end's rebuild does.
#include "fuzzsupport.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string templatePath = fuzz::writeinput("fuzz.ssf", data, size);
    std::string recordsPath = fuzz::tempfolder() + "/fuzz.stf";
    buildRecordsFileNamed(templatePath.c_str(), recordsPath.c_str(), 0);
    std::FILE *file = std::fopen(recordsPath.c_str(), "rb");
    if (!file)
        return 0;
    std::fseek(file, 0, SEEK_END);
    long written = std::ftell(file);
    std::fclose(file);
    if (written != 620)
        __builtin_trap();
    return 0;
}
