// seeds: gamedata/music/show.asf
// Stream files from untrusted bytes: the CD stream reader cuts the file into
// chunks, the stream player dispatches them by tag (headers read as patches,
// counts, loops, ends, data queued) and the mixer's stream source plays the
// data through the player's fetch in the newest header's format, on both
// paths.
#include <cstddef>
#include <cstdint>

#include "audio/audio.h"
#include "audio/streamplayer_internal.h"
#include "fuzzsupport.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kMostPackets = 3000;
constexpr uint32_t kMostMs = 500;

void noend(int32_t) {}

int32_t layoutof(const SndSample &s) {
    if (s.bits != 8 && s.bits != 16)
        return 0;
    if (s.channels != 1 && s.channels != 2)
        return 0;
    if (s.bits == 8)
        return s.channels == 2 ? kLayout8Stereo : kLayout8Mono;
    return s.channels == 2 ? kLayout16Stereo : kLayout16Mono;
}

// Starts channel 0 on the newest header's sound: true when it plays.
bool startchannel() {
    const SndPatch *patch = streamheaderpatch();
    if (!patch || patch->regions.empty())
        return false;
    const SndSample &s = patch->regions[0].sample;
    const int32_t layout = layoutof(s);
    return layout && mixstartchannel(0, layout, s.codec, 2, nullptr, 0, 0, -1, -1, 127, 127,
                                     pitchstep(s.rate, 22050, 0), s.quality, 64) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    const std::string path = fuzz::writeinput("fuzz.asf", data, size);
    CdStream *stream = opencdstream(65536, 8192, 0);
    if (!stream)
        return 0;
    mixselectpath(size & 1 ? MixPath::Integer : MixPath::Float);
    mixstart(0x808, noend);
    mixsetstreamhook(streamfetch);
    bindstreamplayer(stream, size & 2 ? 1 : 0, size & 4 ? 1 : 0);
    uint8_t out[4 * kMixBlockFrames];
    bool playing = false;
    if (cdstreamplay(stream, path.c_str())) {
        const uint32_t start = platformGetTicks();
        for (int32_t n = 0; n < kMostPackets && platformGetTicks() - start < kMostMs; ++n) {
            CdPacket *packet = cdstreamgetpacket(stream);
            // A reader that has gone idle (a damaged chunk ends the file
            // without an end marker) sends nothing more once its ring is
            // empty: asked once more, as it may have finished a chunk since.
            if (!packet && cdstreamidle() && !(packet = cdstreamgetpacket(stream)))
                break;
            if (packet == CDSTREAM_ENDOFFILE)
                break;
            if (packet && dispatchstreamchunk(packet) == kChunkHeader && !playing)
                playing = startchannel();
            if (playing)
                mixfill(out, kMixBlockFrames);
            else if (!packet)
                flushstreamqueue();  // nothing plays the data: let the reader go on
            if (!packet)
                platformDelay(0);
        }
    }
    mixstopchannel(0);
    mixfill(out, kMixBlockFrames);
    mixreapchannels();
    mixsetstreamhook(nullptr);
    flushstreamqueue();
    clearstreamplayer();
    closecdstream(stream);
    return 0;
}
