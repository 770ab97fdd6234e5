/*
 * Mixes the sound channels and a shared reverb into the device's output format, block by block.
 * The audio thread enters through mixfill: mixblock visits the channels in turn, adds any stop
 * tail, pulls frames through source, resampler and gain stages, then runs the reverb and converts
 * the sum. The control side starts, changes and stops channels under the same per-channel locks,
 * and it alone reports finished sounds. All state sits in one static Mixer, and mixstart must
 * succeed before mixfill gives anything but silence. A path chosen with mixselectpath takes effect
 * at the next mixstart.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "audio/mixer_internal.h"
#include "audio/reverb.h"
#include "core/core.h"

namespace {

// A short lock between the audio thread and the control side: each holds it
// only while it mixes or changes one channel (microseconds), so a waiter
// spins a little and then yields.
class ChannelLock {
public:
    void lock() {
        // exchange returns the old value, so the loop ends when it was this call that turned false
        // into true. The acquire pairs with the release in unlock, making the last holder's writes
        // visible. The lock is not recursive: taking it twice on one thread spins forever.
        for (int spins = 0; held_.exchange(true, std::memory_order_acquire); ++spins)
            if (spins > 64)
                std::this_thread::yield();
    }
    void unlock() { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

// 256 stereo frames: floats on the 16-bit scale, or 16-bit pairs at half
// scale on the integer path.
union MixBuffer {
    // Samples are interleaved, frame n at elements 2n and 2n+1. Both members share the same
    // memory, and Mixer::integer says which one is in use.
    float f[2 * kMixBlockFrames];
    int16_t i[2 * kMixBlockFrames];
};

// Room for the frames of one ramp step (one output frame at up to 8.0).
struct FrameScratch {
    // Kept apart from the block buffers because mixstopchannel renders on the control side with a
    // copy of its own, while the audio thread uses the one in Mixer.
    alignas(16) unsigned char source[16 * 8];
    alignas(16) unsigned char resampled[8];
};

struct MixChannel {
    ChannelLock lock;  // guards every field below
    // Set and cleared by the control side. Active without sounding means the source has run out
    // and its end has not been reported yet; takeend looks for exactly that pair.
    bool active;  // playing, as the control side sees it
    // The audio thread clears this when the source ends and leaves active alone.
    bool sounding;  // the stages still give frames
    int8_t gainL, gainR;
    // Gain changes write the targets, and ramp then walks gainL and gainR towards them, so a
    // change of volume makes no jump in the signal.
    int8_t targetL, targetR;
    int8_t stepL, stepR;
    // Worked out by updatesend from sendLevel and the target gains; 0 makes render skip the reverb
    // mix.
    int8_t send;  // effective reverb send
    uint8_t sendLevel;
    SourceStage source;
    Resampler resampler;
    GainStage main, reverb;
    // The fade-out of a stop, added at the start of the next block.
    int32_t tailFrames;
    bool tailSend;
    MixBuffer tail, reverbTail;
};

struct Mixer {
    MixPath wanted = MixPath::Auto;
    bool integer = false;
    MixRoutines routines{};
    SourceInit sources[kSourceSlots]{};
    const SndBlockDecoder *adpcm = adpcmblockdecoder();
    const SndBlockDecoder *frame = frameblockdecoder();
    // Atomic because the control side may swap the hook while the audio thread is reading a
    // stream.
    std::atomic<StreamFetch> fetch{nullptr};
    OutputConvert output = nullptr;
    int32_t outputLayout = kLayout16Stereo;
    int32_t blockBytes = kMixBlockFrames * 4;
    ChannelEndCallback ended = nullptr;
    // Audio thread only, from here to the reverb lock.
    int32_t idleReverb = kMixIdleReverbBlocks;
    // Both accumulators must be zero when a block begins, as the channels add into them. mixblock
    // clears main after output and runreverb clears reverb after folding it.
    MixBuffer main{}, reverb{};
    alignas(16) unsigned char source[kMixSourceFrames * 8];
    alignas(16) unsigned char resampled[kMixBlockFrames * 8];
    FrameScratch scratch;
    float reverbLine[kMixBlockFrames];
    GainStage reverbReturn{};
    ChannelLock reverbLock;  // guards reverbState: set up on the control side
    Reverb reverbState{};
    MixChannel channels[kMixChannels]{};
};

Mixer &mixer() {
    static Mixer m;
    return m;
}

// The frame offset lets ramp's single frames and the steady rest of the block land one after
// another in the same accumulator.
void *accat(MixBuffer &b, int32_t frame, bool integer) {
    if (integer)
        return b.i + 2 * frame;
    return b.f + 2 * frame;
}

void clearbuffer(MixBuffer &b) { std::memset(&b, 0, sizeof b); }

// Adds a channel's tail into an accumulator.
void addbuffer(MixBuffer &to, const MixBuffer &from, int32_t frames, bool integer) {
    for (int32_t i = 0; i < 2 * frames; ++i) {
        // Integer samples saturate, since a plain 16-bit sum would wrap round to the opposite
        // sign. Float sums are left unclamped.
        if (integer)
            to.i[i] = static_cast<int16_t>(std::clamp(to.i[i] + from.i[i], -32768, 32767));
        else
            to.f[i] += from.f[i];
    }
}

// The sources read the stream through whatever hook is set at the time.
int32_t currentfetch(const uint8_t **data, int32_t *frames, int32_t *bytes) {
    // Loaded once, so the null test and the call use the same pointer even if the hook changes in
    // between. With no hook the source sees 0 frames.
    const StreamFetch fetch = mixer().fetch.load();
    if (!fetch) {
        *data = nullptr;
        return 0;
    }
    return fetch(data, frames, bytes);
}

// Reads, resamples and mixes `frames` frames of the channel into frame `at`
// of the accumulators; false (the channel stops sounding) when its source
// has ended.
bool render(MixChannel &ch, int32_t frames, int32_t at, MixBuffer &acc, MixBuffer &racc, void *sourceBuffer,
            void *resampleBuffer, bool integer, bool &reverbInput) {
    // The resampler decides how many source frames it needs for this many output frames, so it
    // must be asked before the source is read.
    const int32_t need = ch.resampler.needed(&ch.resampler, frames);
    const void *src = nullptr;
    if (ch.source.read(ch.source.state, need, sourceBuffer, &src) < 0) {
        ch.sounding = false;
        return false;
    }
    const void *out = nullptr;
    // Each stage hands back where its frames lie through a pointer, and the next stage follows
    // that pointer rather than assuming the buffer it passed.
    ch.resampler.process(&ch.resampler, frames, src, resampleBuffer, &out);
    ch.main.mix(&ch.main, frames, out, accat(acc, at, integer));
    if (ch.send != 0) {
        // The reverb stage takes the same resampled frames with its own gain, so the source is
        // read just once.
        ch.reverb.mix(&ch.reverb, frames, out, accat(racc, at, integer));
        reverbInput = true;
    }
    return true;
}

// While the gains differ from their targets, one frame at a time with each
// gain a step nearer: a full swing takes 127 frames. The frames rendered.
int32_t ramp(MixChannel &ch, int32_t n, MixBuffer &acc, MixBuffer &racc, FrameScratch &scratch, bool integer,
             bool &reverbInput) {
    int32_t r = 0;
    // Gains move before the frame is rendered: going from 0 to 3 gives frames at 1, 2 and 3 and
    // returns 3. A side that has arrived waits for the other, and n cuts a long ramp, which goes
    // on in the next block.
    while ((ch.gainL != ch.targetL || ch.gainR != ch.targetR) && r < n) {
        if (ch.gainL != ch.targetL)
            ch.gainL = static_cast<int8_t>(ch.gainL + ch.stepL);
        if (ch.gainR != ch.targetR)
            ch.gainR = static_cast<int8_t>(ch.gainR + ch.stepR);
        ch.main.setgains(&ch.main, ch.gainL, ch.gainR);
        if (!render(ch, 1, r, acc, racc, scratch.source, scratch.resampled, integer, reverbInput))
            break;
        ++r;
    }
    return r;
}

void settargets(MixChannel &ch, int32_t left, int32_t right) {
    ch.targetL = static_cast<int8_t>(left);
    ch.targetR = static_cast<int8_t>(right);
    // A gain already on target gets -1 here, which does no harm because ramp leaves such a side
    // alone.
    ch.stepL = ch.gainL < ch.targetL ? 1 : -1;
    ch.stepR = ch.gainR < ch.targetR ? 1 : -1;
}

void updatesend(MixChannel &ch) {
    // Averages the two targets and scales by the level: targets 100 and 60 with level 64 give 80 *
    // 64 >> 7 = 40. Targets of opposite sign cancel, so 80 and -80 send nothing.
    ch.send = ch.sendLevel == 0 ? 0 : static_cast<int8_t>((((ch.targetL + ch.targetR) >> 1) * ch.sendLevel) >> 7);
    ch.reverb.setgains(&ch.reverb, ch.send, ch.send);
}

// Indexed by layoutindex, so the order must follow that function's numbering of the layouts.
constexpr int32_t kPcmSlots[4] = {kSourcePcm8Mono, kSourcePcm8Stereo, kSourcePcm16Mono, kSourcePcm16Stereo};

int32_t clampgain(int32_t g) { return std::clamp(g, -127, 127); }
int32_t clampstep(int32_t step) { return std::clamp(step, 0, kMixMaxStep); }

// A channel whose sound ended in the fill is no longer active; true when this
// call found it so (its end is then to be reported).
bool takeend(MixChannel &ch) {
    // Needs the channel's lock held. Clearing active makes the test succeed once per sound, so an
    // end is reported a single time.
    if (ch.active && !ch.sounding) {
        ch.active = false;
        return true;
    }
    return false;
}

// To be called with the channel's lock released; a callback that reached for the same channel
// would otherwise wait on it forever.
void reportend(int32_t channel) {
    if (ChannelEndCallback ended = mixer().ended)
        ended(channel);
}

// Runs change(channel) under the channel's lock while it is active: 0, or
// -1 when it is not; -8 for a channel outside 0..15.
template <typename Change>
int32_t whileactive(int32_t channel, Change change) {
    if (channel < 0 || channel >= kMixChannels)
        return -8;
    MixChannel &ch = mixer().channels[channel];
    bool ended = false;
    bool active = false;
    {
        std::lock_guard<ChannelLock> hold(ch.lock);
        // Comes before the change, so a sound that has just run out is treated as inactive: the
        // change is skipped, its end is reported and the caller gets -1.
        ended = takeend(ch);
        active = ch.active;
        if (active)
            change(ch);
    }
    if (ended)
        reportend(channel);
    return active ? 0 : -1;
}

void addtail(Mixer &m, MixChannel &ch, int32_t n, bool &reverbInput) {
    if (ch.tailFrames == 0)
        return;
    // The tail is laid over the start of the block, so a new sound already started on this channel
    // plays on top of the old one's fade.
    const int32_t frames = std::min(ch.tailFrames, n);
    addbuffer(m.main, ch.tail, frames, m.integer);
    if (ch.tailSend) {
        addbuffer(m.reverb, ch.reverbTail, frames, m.integer);
        reverbInput = true;
    }
    // mixstopchannel adds into these buffers rather than overwriting them, so they must be zero
    // again before the next stop.
    clearbuffer(ch.tail);
    clearbuffer(ch.reverbTail);
    ch.tailFrames = 0;
    ch.tailSend = false;
}

void mixchannel(Mixer &m, MixChannel &ch, int32_t n, bool &reverbInput) {
    // With 20 gain steps left in a block of 256, ramp renders 20 single frames and the call below
    // does the other 236 at steady gains. sounding is tested again because the source can end
    // during the ramp.
    const int32_t r = ramp(ch, n, m.main, m.reverb, m.scratch, m.integer, reverbInput);
    if (ch.sounding && r < n)
        render(ch, n - r, r, m.main, m.reverb, m.source, m.resampled, m.integer, reverbInput);
}

// Folds the reverb accumulator to mono, runs the lines over it and adds
// their output to both sides of the main mix.
void runreverb(Mixer &m, int32_t n, bool reverbInput) {
    // Any input restarts the count. Without input the reverb keeps running for
    // kMixIdleReverbBlocks blocks so that its echo can die away, and is then skipped.
    if (reverbInput)
        m.idleReverb = 0;
    else if (m.idleReverb < kMixIdleReverbBlocks)
        ++m.idleReverb;
    // Leaving without a clear is fine: no channel wrote to the reverb accumulator in this block,
    // so it is still zero.
    if (m.idleReverb >= kMixIdleReverbBlocks)
        return;
    std::lock_guard<ChannelLock> hold(m.reverbLock);
    for (int32_t i = 0; i < n; ++i)
        m.reverbLine[i] = m.integer ? static_cast<float>(m.reverb.i[2 * i] + m.reverb.i[2 * i + 1])
                                    : m.reverb.f[2 * i] + m.reverb.f[2 * i + 1];
    // Cleared even when no reverb has been built, or the sends would pile up from block to block.
    clearbuffer(m.reverb);
    if (!m.reverbState.built)
        return;
    reverbprocess(&m.reverbState, m.reverbLine, n);
    if (!m.integer) {
        m.reverbReturn.mix(&m.reverbReturn, n, m.reverbLine, m.main.f);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        // The clamp keeps the value in range for the integer conversion and loses nothing: adding
        // 65536 to the lowest sample, -32768, already saturates.
        const auto v = static_cast<int32_t>(std::lrint(std::clamp(m.reverbLine[i], -65536.0f, 65536.0f)));
        m.main.i[2 * i] = static_cast<int16_t>(std::clamp(m.main.i[2 * i] + v, -32768, 32767));
        m.main.i[2 * i + 1] = static_cast<int16_t>(std::clamp(m.main.i[2 * i + 1] + v, -32768, 32767));
    }
}

void mixblock(Mixer &m, uint8_t *dst, int32_t n) {
    bool reverbInput = false;
    for (MixChannel &ch : m.channels) {
        // One channel is locked at a time, so a control call waits for at most that channel's
        // share of the block.
        std::lock_guard<ChannelLock> hold(ch.lock);
        addtail(m, ch, n, reverbInput);
        if (ch.sounding)
            mixchannel(m, ch, n, reverbInput);
    }
    runreverb(m, n, reverbInput);
    m.output(m.main.f, n, dst);
    // An integer stereo frame takes 4 bytes and a float one 8, hence twice the count on the float
    // path. This must follow the output step, which still reads the sums.
    m.routines.zerofill(&m.main, m.integer ? n : 2 * n);
}

// The output layout named by the format word's low byte, in this order.
int32_t outputlayout(uint32_t format) {
    // The first match wins, so a word with several layout bits set gets the earliest in this list.
    // 0 makes mixstart refuse the format.
    for (int32_t layout : {kLayout16Stereo, kLayout8Stereo, kLayout16Mono, kLayout8Mono})
        if (format & static_cast<uint32_t>(layout))
            return layout;
    return 0;
}

// 2^(2^k / 1200) for k = 0..12, to six decimals, as single-precision values.
constexpr float kCentsTable[13] = {1.000578f, 1.001156f, 1.002313f, 1.004632f, 1.009285f, 1.018656f, 1.037660f,
                                   1.076738f, 1.159364f, 1.344124f, 1.806670f, 3.264058f, 10.654074f};

}  // namespace

void mixselectpath(MixPath path) { mixer().wanted = path; }

MixPath mixpath() { return mixer().integer ? MixPath::Integer : MixPath::Float; }

void mixsetdecoder(int32_t codec, const SndBlockDecoder *decoder) {
    // A decoder whose block or state exceeds the fixed limits is ignored and the present one
    // stays. Null brings back the built-in decoder, and codecs 8 and 9 share one entry.
    if (decoder && (decoder->framesPerBlock < 1 || decoder->framesPerBlock > kDecoderBlockFrames ||
                    decoder->stateBytes < 1 || decoder->stateBytes > kDecoderStateBytes))
        return;
    if (codec == 7)
        mixer().adpcm = decoder ? decoder : adpcmblockdecoder();
    else if (codec == 8 || codec == 9)
        mixer().frame = decoder ? decoder : frameblockdecoder();
}

void mixsetstreamhook(StreamFetch fetch) { mixer().fetch = fetch; }

int32_t mixstart(uint32_t format, ChannelEndCallback ended) {
    Mixer &m = mixer();
    const bool integer = m.wanted == MixPath::Integer || (m.wanted == MixPath::Auto && Cpu_gHasMmx != 0);
    const int32_t layout = outputlayout(format);
    // Tested before any state is changed, so a refused format leaves the mixer as it was.
    if (layout == 0 || (format & 0x3F00) == 0)
        return -8;
    m.integer = integer;
    if (integer) {
        integerroutines(&m.routines);
        integersources(m.sources, m.adpcm, m.frame);
    } else {
        floatroutines(&m.routines);
        floatsources(m.sources, m.adpcm, m.frame);
    }
    m.outputLayout = layout;
    m.output = m.routines.output[layoutindex(layout)];
    // For 16-bit stereo this is 256 * 2 * 16 / 8 = 1024 bytes.
    m.blockBytes = kMixBlockFrames * layoutchannels(layout) * layoutbits(layout) / 8;
    m.ended = ended;
    // The reverb lines give a single column of samples, so their return uses the mono gain stage
    // at full gain on both sides.
    m.routines.gain[layoutindex(kLayout16Mono)](&m.reverbReturn);
    m.reverbReturn.setgains(&m.reverbReturn, 127, 127);
    for (MixChannel &ch : m.channels) {
        std::lock_guard<ChannelLock> hold(ch.lock);
        // Sounds still playing are dropped here without a report through the callback.
        ch.active = ch.sounding = false;
        ch.tailFrames = 0;
        ch.tailSend = false;
        clearbuffer(ch.tail);
        clearbuffer(ch.reverbTail);
    }
    clearbuffer(m.main);
    clearbuffer(m.reverb);
    // Starting at the limit keeps the reverb off until a channel first sends to it.
    m.idleReverb = kMixIdleReverbBlocks;
    return 0;
}

void mixfill(void *buffer, int32_t frames) {
    Mixer &m = mixer();
    auto *dst = static_cast<uint8_t *>(buffer);
    // Before the first successful mixstart there is no converter, so the buffer is zeroed at 4
    // bytes a frame.
    if (!m.output) {
        if (frames > 0)
            std::memset(dst, 0, static_cast<size_t>(frames) * 4);
        return;
    }
    while (frames > 0) {
        const int32_t n = std::min(frames, kMixBlockFrames);
        mixblock(m, dst, n);
        // Advancing by a full block is right even for a short one, because only the last can be
        // short: 600 frames go as 256, 256 and 88.
        dst += m.blockBytes;
        frames -= n;
    }
}

int32_t mixblockbytes() { return mixer().blockBytes; }

int32_t mixoutputlayout() { return mixer().outputLayout; }

// Checks everything before it takes the channel's lock, so a refused start leaves a sound already
// on that channel playing. Refusals are -8 for the channel, -15 for the codec or PCM layout, -7
// for a layout the codec lacks and -14 for the mode or a missing source.
int32_t mixstartchannel(int32_t channel, int32_t layout, int32_t codec, int32_t mode, const uint8_t *data,
                        int32_t dataBytes, int32_t frameCount, int32_t loopStart, int32_t loopEnd, int32_t left,
                        int32_t right, int32_t step, int32_t quality, int32_t send) {
    if (channel < 0 || channel >= kMixChannels)
        return -8;
    Mixer &m = mixer();
    const int32_t li = layoutindex(layout);
    int32_t slot = 0;
    const SndBlockDecoder *decoder = nullptr;
    switch (codec) {
    case 0:
        if (li < 0)
            return -15;
        slot = kPcmSlots[li];
        break;
    case 7:
        if (layout != kLayout16Mono && layout != kLayout16Stereo)
            return -7;
        slot = layout == kLayout16Mono ? kSourceAdpcmMono : kSourceAdpcmStereo;
        decoder = m.adpcm;
        break;
    case 8:
    case 9:
        if (layout != kLayout16Mono)
            return -7;
        slot = kSourceFrameMono;
        decoder = m.frame;
        break;
    case 2:
        if (layout != kLayout16Mono && layout != kLayout16Stereo)
            return -7;
        slot = layout == kLayout16Mono ? kSourceBlockMono : kSourceBlockStereo;
        break;
    default: return -15;
    }
    // The source slots come in groups: the base entry, then the looping one, then the one for mode
    // 2. Mode 1 picks the looping entry only when loopEnd is above 0.
    if (mode == 1)
        slot += loopEnd > 0 ? 1 : 0;
    else if (mode == 2)
        slot += 2;
    else
        return -14;
    const SourceInit init = m.sources[slot];
    if (!init)
        return -14;
    const GainInit gain = m.routines.gain[li];
    const ResamplerInit resampler = quality > 25 ? m.routines.resampleHigh[li] : m.routines.resampleLow[li];
    // Null data counts as 0 bytes whatever dataBytes says, and a negative size becomes 0.
    const SourceSetup setup{data,       data ? std::max(dataBytes, 0) : 0,
                            frameCount, loopStart,
                            loopEnd,    layout,
                            decoder,    currentfetch};
    MixChannel &ch = m.channels[channel];
    std::lock_guard<ChannelLock> hold(ch.lock);
    // A sound still playing here is cut: its end is not reported.
    ch.active = ch.sounding = false;
    init(ch.source.state, setup, &ch.source.read);
    gain(&ch.main);
    gain(&ch.reverb);
    resampler(&ch.resampler);
    ch.resampler.setstep(&ch.resampler, clampstep(step));
    // Gain and target start equal, so the sound begins at full level with no ramp; ramp comes into
    // play at the first mixsetgains or stop.
    ch.gainL = ch.targetL = static_cast<int8_t>(clampgain(left));
    ch.gainR = ch.targetR = static_cast<int8_t>(clampgain(right));
    ch.stepL = ch.stepR = 1;
    ch.sendLevel = static_cast<uint8_t>(std::clamp(send, 0, 127));
    // Has to follow the gain setup and the targets, since it computes from the targets and writes
    // into the reverb stage just initialised.
    updatesend(ch);
    ch.main.setgains(&ch.main, ch.gainL, ch.gainR);
    ch.active = ch.sounding = true;
    return 0;
}

// Renders the fade-out at once on the calling thread, into the channel's tail, and frees the
// channel straight away. Gains lie within 127 of 0, so the fade is at most 127 frames and fits one
// block.
int32_t mixstopchannel(int32_t channel) {
    Mixer &m = mixer();
    const int32_t result = whileactive(channel, [&m](MixChannel &ch) {
        settargets(ch, 0, 0);
        bool send = false;
        FrameScratch scratch;
        const int32_t r = ramp(ch, kMixBlockFrames, ch.tail, ch.reverbTail, scratch, m.integer, send);
        // A stop, a start and another stop can all come before the next fill. The fades then add
        // up in the same buffer, and the longer length is kept.
        ch.tailFrames = std::max(ch.tailFrames, r);
        ch.tailSend = ch.tailSend || send;
        ch.active = ch.sounding = false;
    });
    if (result != 0)
        return result;
    m.routines.endinteger();
    reportend(channel);
    return 0;
}

int32_t mixsetgains(int32_t channel, int32_t left, int32_t right) {
    // Sets targets only; the audible gains follow one unit per frame as the audio thread mixes.
    // The reverb send, by contrast, changes at once.
    return whileactive(channel, [left, right](MixChannel &ch) {
        settargets(ch, clampgain(left), clampgain(right));
        updatesend(ch);
    });
}

int32_t mixsetsend(int32_t channel, int32_t send) {
    return whileactive(channel, [send](MixChannel &ch) {
        ch.sendLevel = static_cast<uint8_t>(std::clamp(send, 0, 127));
        updatesend(ch);
    });
}

int32_t mixsetpitch(int32_t channel, int32_t step) {
    return whileactive(channel, [step](MixChannel &ch) { ch.resampler.setstep(&ch.resampler, clampstep(step)); });
}

int32_t mixchannelactive(int32_t channel) {
    // The empty change still makes whileactive look for a finished sound, so asking can itself
    // trigger the end callback.
    return whileactive(channel, [](MixChannel &) {}) == 0 ? 1 : 0;
}

int32_t mixchannelsend(int32_t channel) {
    // Stays -1 when the channel is out of range or inactive. The answer is the level as set, not
    // the effective send scaled by the gains.
    int32_t send = -1;
    whileactive(channel, [&send](MixChannel &ch) { send = ch.sendLevel; });
    return send;
}

// The audio thread only marks a sound as ended, so the control side has to call this or another
// channel function for the end callback to run.
void mixreapchannels() {
    for (int32_t c = 0; c < kMixChannels; ++c)
        whileactive(c, [](MixChannel &) {});
}

void mixreverblines(int32_t lengths[kReverbLines]) {
    Mixer &m = mixer();
    std::lock_guard<ChannelLock> hold(m.reverbLock);
    // The + 1 is there because end is the last element of the line, not one past it.
    for (int32_t i = 0; i < kReverbLines; ++i)
        lengths[i] = m.reverbState.lines[i].end - m.reverbState.lines[i].start + 1;
}

int32_t mixsetreverb(int32_t rate) {
    Mixer &m = mixer();
    // The audio thread holds this lock while it runs the lines, so setup cannot change them in the
    // middle of a block.
    std::lock_guard<ChannelLock> hold(m.reverbLock);
    return reverbsetup(&m.reverbState, rate);
}

float centsfactor(int32_t cents) {
    // 8191 is the largest value 13 bits can hold, one bit for each table entry.
    const int32_t c = std::clamp(cents, -8191, 8191);
    float f = 1.0f;
    const int32_t bits = c < 0 ? -c : c;
    for (int k = 0; k < 13; ++k) {
        // Multiplies one factor per set bit: 1200 is 1024 + 128 + 32 + 16, and 1.806670 * 1.076738
        // * 1.018656 * 1.009285 is about 2, one octave. Negative cents divide by the same factors,
        // so -1200 gives about 0.5.
        if (!(bits & (1 << k)))
            continue;
        if (c > 0)
            f *= kCentsTable[k];
        else
            f /= kCentsTable[k];
    }
    return f;
}

int32_t pitchstep(int32_t rate, int32_t outputRate, int32_t cents) {
    if (outputRate <= 0)
        return 0;
    // The step counts source frames per output frame in 16.16 fixed point: 22050 Hz played at
    // 44100 Hz with 0 cents gives 0.5 * 65536 = 32768.
    const long double step = static_cast<long double>(rate) * static_cast<long double>(centsfactor(cents)) /
                             static_cast<long double>(outputRate) * 65536.0L;
    return static_cast<int32_t>(std::trunc(step));
}

void panlinear(int32_t pan, int32_t volume, int32_t *left, int32_t *right) {
    *left = *right = volume;
    // The centre, 64, leaves both sides at full volume, and moving away lowers only the far side.
    // At volume 100, pan 32 gives left 100 and right 50, and pan 96 gives left 48 and right 100.
    if (pan < 64)
        *right = (volume * pan) >> 6;
    else if (pan > 64)
        *left = (volume * (127 - pan)) >> 6;
}

void pansine(int32_t position, int32_t volume, int32_t *left, int32_t *right) {
    Fix16 s = 0, c = 0;
    // A 16-bit position is a full circle, cut to 1024 steps. Position 0 gives both sides the
    // volume; 0x4000 is a quarter turn, where left falls to 0 and right doubles, so volume 50
    // gives 0 and 100. The cap of 127 keeps the result a valid gain.
    fixsincos1024((position & 0xFFFF) >> 6, &s, &c);
    *left = std::min(((65536 - s) * volume) >> 16, 127);
    *right = std::min(((65536 + s) * volume) >> 16, 127);
}

// Takes the sizes from pansine and chooses signs so that the sides are in phase in the front half
// of the circle and opposed in the rear half, flipping as little as possible from the previous
// pan.
void pansurround(int32_t position, int32_t volume, int32_t *left, int32_t *right, int32_t previousLeft,
                 int32_t previousRight) {
    int32_t l = 0, r = 0;
    pansine(position, volume, &l, &r);
    const bool leftQuieter = l < r;
    // The previous pan's phase: 1 or 2 in phase (2: the right side louder),
    // 3 or 4 with one side inverted (4: the left side louder).
    int32_t state = 0;
    if (previousLeft >= 0 && previousRight >= 0)
        state = previousRight <= previousLeft ? 1 : 2;
    else if (previousLeft < 0 && previousRight < 0)
        state = previousRight > previousLeft ? 1 : 2;
    else
        state = std::abs(previousLeft) > std::abs(previousRight) ? 4 : 3;
    // Carries the previous signs over first, so a move within the same half of the circle changes
    // no sign.
    if (previousLeft < 0)
        l = -l;
    if (previousRight < 0)
        r = -r;
    const int32_t p = position & 0xFFFF;
    const bool rear = p >= 0x4000 && p < 0xC000;
    // A flip is due only when the phase relation does not suit the half: in phase while at the
    // rear, or opposed while in front.
    const bool invert = rear ? state <= 2 : state >= 3;
    if (invert) {
        // Left is flipped when it is the quieter side both now and before; otherwise right is.
        // With previous gains 40 and 60, position 0x6000 and volume 50, the sizes are 14 and 85,
        // so the result is -14 and 85.
        if (leftQuieter && state == (rear ? 2 : 3))
            l = -l;
        else
            r = -r;
    }
    *left = l;
    *right = r;
}
