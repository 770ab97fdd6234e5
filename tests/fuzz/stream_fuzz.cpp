// seeds: fedata/*/*.str fedata/*/*/*.str gamedata/*/*.str
// Streamed files: the CD stream reader's thread cuts the file into chunks
// and hands them out as packets until the end of the file (or a time limit).
#include "fuzzsupport.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    std::string path = fuzz::writeinput("fuzz.str", data, size);
    CdStream *stream = opencdstream(65536, 8192, 0);
    if (!stream)
        return 0;
    if (cdstreamplay(stream, path.c_str())) {
        uint32_t start = platformGetTicks();
        bool ended = false;
        while (!ended && platformGetTicks() - start < 2000) {
            CdPacket *packet = cdstreamgetpacket(stream);
            if (packet == CDSTREAM_ENDOFFILE)
                ended = true;
            else if (packet)
                cdstreamrelease(stream, packet);
            else
                platformDelay(0);
        }
    }
    closecdstream(stream);
    return 0;
}
