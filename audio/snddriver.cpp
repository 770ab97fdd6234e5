/*
 * Runs the sound library from start to shutdown and passes play and control requests on to the
 * mixer. startsound creates the lock, clears the tables, chooses a format and has the device
 * opened on the window thread, where sounddevicehandler does the work and answers through two
 * atomics that awaitdevice polls. An open device then draws its sound through sounddevicefill. A
 * play call records the sound's format for its channel, and later pan, level and pitch changes are
 * computed from that record. stopsound silences the voices, runs the hooks, closes the device and
 * deletes the lock last.
 */
#include "audio/snddriver.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "audio/mixer.h"
#include "audio/sndbank.h"
#include "audio/snddriver_internal.h"
#include "audio/voice.h"
#include "core/core.h"
#include "platform/platform.h"

namespace {

// How long a caller waits for the window thread to open or close the device.
constexpr uint32_t kDeviceWaitMs = 10000;

// State shared by callers, the window thread's device handler and the background callbacks. The
// atomics cross threads without the lock, because the device hand-over must run while the lock is
// free.
struct SndDriver {
    // requested is what the caller asked for; opendevice copies it to opened once it names a rate,
    // so the two differ after a refused request.
    uint32_t requested;
    uint32_t opened;
    int32_t rate;
    int32_t levelBias;
    int32_t reverbType;
    // The device hand-over: written by the window thread, polled by the
    // caller.
    std::atomic<int32_t> status;
    std::atomic<bool> done;
    // Once-flags, changed only by the window thread's device handler and by
    // a caller whose hand-over failed (when that thread is not there).
    std::atomic<bool> taskInstalled, focusInstalled;
    // These three outlast a stop: the exit routine is registered once, and the first result of
    // initsounddriver answers later calls.
    bool exitRegistered;
    bool initDone;
    int32_t initResult;
    std::atomic<bool> started;
    CriticalRecord *lock;  // the library lock (also guards what follows)
    int32_t depth;
    SndChannelFormat formats[kSndChannels];
    SndHook hooks[kSndHooks];
    int32_t streamVoice;
    int32_t streamVolume;
};

// The record is built zeroed on the first call, so before startsound it reads as stopped, with no
// lock.
SndDriver &driver() {
    static SndDriver d{};
    return d;
}

bool validchannel(int32_t channel) { return channel >= 0 && channel < kSndChannels; }
bool validbyte(int32_t v) { return v >= 0 && v <= 127; }

// The layout code of a sound's bits and channels, 0 for any other pair.
int32_t layoutof(int32_t bits, int32_t channels) {
    if (bits == 8 && channels == 1)
        return kLayout8Mono;
    if (bits == 8 && channels == 2)
        return kLayout8Stereo;
    if (bits == 16 && channels == 1)
        return kLayout16Mono;
    if (bits == 16 && channels == 2)
        return kLayout16Stereo;
    // For example 24 bits or 4 channels; both play functions turn this 0 into kSndBadFormat.
    return 0;
}

// Keeps quality plus bias within 0 to 100: a header quality of 90 with a bias of 20 gives 100, and
// a template with a bias of -20 gives 0.
int32_t qualitylevel(int32_t level) { return std::clamp(level, 0, 100); }

// The channel's gains by its kind: plain stereo by pan or position, or
// surround (the signed gains kept for the next pan). False for another kind.
bool channelgains(SndChannelFormat &f, int32_t pan, int32_t level, int32_t *left, int32_t *right) {
    if (f.kind == 0) {
        if (f.panByByte)
            panlinear(pan, level, left, right);
        else
            pansine(f.position, level, left, right);
        return true;
    }
    if (f.kind == 1) {
        // A pan byte becomes a signed angle around the centre: 0 gives -16384, 64 gives 0 and 127
        // gives 16128.
        const int32_t position = f.panByByte ? (pan - 64) * 256 : f.position;
        // The gains of the previous pan go in as input and are replaced only afterwards, so the
        // order of these three statements matters.
        pansurround(position, level, left, right, f.lastLeft, f.lastRight);
        f.lastLeft = static_cast<int8_t>(*left);
        f.lastRight = static_cast<int8_t>(*right);
        return true;
    }
    // left and right have not been written here, so the caller must not send them to the mixer.
    return false;
}

// Keeps what later calls need without the sample header: setchannelpitch reads the rate,
// fillsilence the codec, channels and bits. The rate field has 16 bits, so it holds at most 65535
// Hz.
void setformat(SndChannelFormat &f, const SndSample &s, int32_t frames) {
    f.rate = static_cast<uint16_t>(s.rate);
    f.bits = static_cast<uint8_t>(s.bits);
    f.channels = static_cast<uint8_t>(s.channels);
    f.codec = static_cast<uint8_t>(s.codec);
    f.frameCount = frames;
}

// Frame count and loop points by play mode: a streamed sound has neither.
void playextent(const SndSample &s, int32_t mode, int32_t *frames, int32_t *loopStart, int32_t *loopEnd) {
    *frames = mode == 2 ? 0 : s.frameCount;
    *loopStart = mode == 2 ? -1 : std::max(s.loopStart, -1);
    *loopEnd = mode == 2 ? -1 : std::max(s.loopEnd, -1);
}

void removetaskandfocus() {
    SndDriver &d = driver();
    // exchange hands the old flag to one caller only, so the removal runs once even if the window
    // thread and a caller whose post failed both get here.
    if (d.taskInstalled.exchange(false))
        setbackgroundtask(nullptr);
    if (d.focusInstalled.exchange(false))
        setfocuscallback(nullptr);
}

int32_t initsounddriver() {
    SndDriver &d = driver();
    if (d.initDone)
        return d.initResult;
    // Marked before the version check, so a mismatch is remembered and later calls return the same
    // code without trying again.
    d.initDone = true;
    if (soundGetVersion() != kSndDeviceVersion) {
        d.initResult = kSndBadVersion;
        return d.initResult;
    }
    soundSetCallbacks(sounddevicefill, nullptr, nullptr, soundservice, nullptr);
    d.initResult = 0;
    return 0;
}

void soundexitroutine() { stopsound(); }

int32_t applyreverbtype(int32_t type) {
    switch (type) {
    case 10:
    case 20:
    case 30:
    case 40:
    case 50:
    case 100:
    case 110:
    case 120: return mixsetreverb(driver().rate);
    default: return 0;
    }
}

// The driver rate named by a format word, first match in this order.
int32_t formatrate(uint32_t format) {
    constexpr struct {
        uint32_t bit;
        int32_t rate;
    } kRates[] = {{kSndRate22050, 22050},
                  {kSndRate16000, 16000},
                  {kSndRate32000, 32000},
                  {kSndRate44100, 44100},
                  {kSndRate11025, 11025}};
    // A word with both the 22050 and 44100 bits gives 22050. choosesoundformat leaves a single
    // rate bit, so the order counts only for words handed straight to opensounddevice.
    for (const auto &r : kRates)
        if (format & r.bit)
            return r.rate;
    return 0;
}

int32_t opendevice() {
    SndDriver &d = driver();
    const int32_t caps = soundGetCaps();
    // A capability word of 0 is also a failure and needs a negative code, since callers test the
    // result for below zero.
    if (caps <= 0)
        return caps < 0 ? caps : kSndBadArgument;
    const int32_t rate = formatrate(d.requested);
    if (rate == 0)
        return kSndBadArgument;
    // Stored before the mixer starts, because applyreverbtype below reads the rate from the driver
    // record.
    d.rate = rate;
    d.opened = d.requested;
    if (!d.exitRegistered) {
        d.exitRegistered = true;
        registerExitCallback(soundexitroutine);
    }
    // The mixer must be running before soundOpen, since the open device asks sounddevicefill for
    // frames.
    const int32_t mixed = mixstart(d.opened, channelended);
    if (mixed < 0)
        return mixed;
    applyreverbtype(d.reverbType);
    const int32_t opened = soundOpen();
    if (opened < 0)
        return opened;
    // The old flag value stops a second installation when the device is opened again. A failed
    // soundOpen has already returned, so it installs neither callback.
    if (!d.taskInstalled.exchange(true))
        setbackgroundtask(soundbackgroundtask);
    if (!d.focusInstalled.exchange(true))
        setfocuscallback(soundfocuscallback);
    return 0;
}

int32_t closedevice() {
    // The callbacks go first, so that a focus gain cannot reopen the device while it is being
    // closed.
    removetaskandfocus();
    soundClose();
    return 0;
}

// Waits, yielding, for the window thread's answer.
int32_t awaitdevice() {
    SndDriver &d = driver();
    const uint32_t start = gettickms();
    while (!d.done.load()) {
        if (gettickms() - start > kDeviceWaitMs)
            return kSndTimeout;
        threadsleep(0);
    }
    // The handler stores status before done, so once done reads true this is the answer to the
    // current request.
    return d.status.load();
}

// Posts the device message with its parameter: false without a window.
bool postdevice(int32_t parameter) {
    SndDriver &d = driver();
    setmessagehandler(kSndDeviceMessage, sounddevicehandler);
    // Cleared before the post: clearing it afterwards could wipe out a quick answer, and
    // awaitdevice would then wait its full ten seconds.
    d.done = false;
    return postwindowmessage(kSndDeviceMessage, parameter, 0) != 0;
}

// Widens a block of another layout to the device's 16-bit stereo frames.
void widen(const uint8_t *block, int32_t frames, int32_t layout, uint8_t *out) {
    const int32_t channels = layoutchannels(layout);
    const bool wide = layoutbits(layout) == 16;
    for (int32_t i = 0; i < frames; ++i) {
        for (int32_t side = 0; side < 2; ++side) {
            // A mono sample is read for both sides. In stereo, frame 3 on the right is sample 7,
            // at byte 14 of a 16-bit block.
            const int32_t at = i * channels + (channels == 2 ? side : 0);
            // 8-bit samples are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
            // 32512.
            const int32_t v = wide ? loadles16(block + 2 * at) : (int32_t{block[at]} - 128) * 256;
            putlittleendian(out + 4 * i + 2 * side, static_cast<uint32_t>(v), 2);
        }
    }
}

}  // namespace

void setsoundhook(int32_t slot, SndHook hook) {
    if (slot >= 0 && slot < kSndHooks)
        driver().hooks[slot] = hook;
}

SndHook soundhook(int32_t slot) { return slot >= 0 && slot < kSndHooks ? driver().hooks[slot] : nullptr; }

void resetsoundtables() {
    SndDriver &d = driver();
    resetvoices();
    std::fill(std::begin(d.formats), std::end(d.formats), SndChannelFormat{});
    d.streamVoice = -1;
    d.streamVolume = 127;
    resetbanks();
}

int32_t startsound(int32_t format, int32_t) {
    SndDriver &d = driver();
    if (d.started)
        return 0;
    // The lock has to exist before the device opens, because the background task and focus
    // callback installed by opendevice take it, before started is set.
    d.lock = createcritical();
    d.depth = 0;
    resetsoundtables();
    const int32_t opened = opensounddevice(choosesoundformat(format));
    if (opened < 0) {
        // Closing also removes those callbacks, so it comes before the lock is deleted. The caller
        // gets the code of the failed open, not that of this close.
        closesounddevice();
        deletecritical(d.lock);
        d.lock = nullptr;
        return opened;
    }
    d.started = true;
    return 0;
}

int32_t stopsound() {
    SndDriver &d = driver();
    if (!d.started)
        return kSndNotStarted;
    // Voices and hooks are dealt with while started is still true, so entry points that test it
    // still work from inside a hook.
    stopallvoices();
    for (int32_t slot = 0; slot < kSndHooks; ++slot)
        if (SndHook hook = d.hooks[slot])
            hook(-1);
    // Not under the lock: the window thread waits for the background task,
    // which takes it.
    const int32_t closed = closesounddevice();
    // started and the lock are left in place, so stopsound can be called again.
    if (closed < 0)
        return closed;
    d.started = false;
    mixreapchannels();
    deletecritical(d.lock);
    d.lock = nullptr;
    return 0;
}

int32_t soundstarted() { return driver().started ? 1 : 0; }

int32_t sounddevicecaps() {
    const int32_t init = initsounddriver();
    if (init < 0)
        return init;
    const int32_t caps = soundGetCaps();
    return caps > 0 ? static_cast<int32_t>(static_cast<uint32_t>(caps) | kSndDevicePresent) : caps;
}

int32_t sounddevice16bit() {
    const int32_t caps = sounddevicecaps();
    if (caps <= 0)
        return caps < 0 ? caps : -11;
    return (static_cast<uint32_t>(caps) & (kLayout16Stereo | kLayout16Mono)) ? 1 : 0;
}

uint32_t choosesoundformat(int32_t requested) {
    const int32_t caps = sounddevicecaps();
    if (caps <= 0)
        return 0;
    const auto offered = static_cast<uint32_t>(caps);
    // With -1 everything offered is a candidate; otherwise only requested bits that the device
    // also offers remain.
    const uint32_t w = (requested == -1 ? offered : static_cast<uint32_t>(requested)) & offered;
    uint32_t layout = 0, rate = 0;
    // Both loops keep the first match. If 22050, 32000 and 44100 all remain, 22050 wins; with only
    // the last two, 32000 wins.
    for (uint32_t bit :
         {uint32_t{kLayout16Stereo}, uint32_t{kLayout8Stereo}, uint32_t{kLayout16Mono}, uint32_t{kLayout8Mono}})
        if (!layout && (w & bit))
            layout = bit;
    for (uint32_t bit : {kSndRate22050, kSndRate32000, kSndRate16000, kSndRate44100, kSndRate11025, kSndRate8000})
        if (!rate && (w & bit))
            rate = bit;
    if (!layout || !rate)
        return 0;
    // Pass-through has to be asked for by name: a request of -1 drops it even when the device
    // offers it.
    const bool pass = requested != -1 && (w & kSndPassThrough);
    return layout | rate | (pass ? kSndPassThrough : 0);
}

int32_t setlevelbias(int32_t bias) {
    driver().levelBias = bias;
    return 0;
}

int32_t opensounddevice(uint32_t format) {
    SndDriver &d = driver();
    // Stored before the post, because opendevice reads it on the window thread.
    d.requested = format;
    const int32_t init = initsounddriver();
    if (init < 0)
        return init;
    if (Timer_gRate.load() == 0 || !getwindowhandle())
        return kSndNoWindow;
    if (!postdevice(0))
        return kSndNoWindow;
    return awaitdevice();
}

int32_t closesounddevice() {
    if (postdevice(1))
        return awaitdevice();
    // No window to close the device through: the background task and the
    // focus callback go at once, and the failure is reported.
    removetaskandfocus();
    return kSndNoWindow;
}

int32_t sounddevicehandler(DisplayObject *, void *, uint32_t, uint32_t, int32_t lParam, int32_t *) {
    SndDriver &d = driver();
    // The result must be stored before done is set, or awaitdevice could return an old status.
    d.status = lParam == 0 ? opendevice() : closedevice();
    d.done = true;
    return 1;
}

void soundbackgroundtask() {
    SoundLock hold;
    soundService();
}

void soundfocuscallback(int32_t gained) {
    SoundLock hold;
    // Only the device is opened or closed here; started, the channel records and the callbacks
    // stay as they are.
    if (gained)
        soundOpen();
    else
        soundClose();
}

void sounddevicefill(void *buffer, int32_t frames) {
    const int32_t layout = mixoutputlayout();
    if (layout == kLayout16Stereo) {
        mixfill(buffer, frames);
        return;
    }
    auto *out = static_cast<uint8_t *>(buffer);
    // Four bytes a frame is the size of 16-bit stereo, the largest layout, so a block of any
    // layout fits.
    uint8_t block[kMixBlockFrames * 4];
    // Works in pieces of at most kMixBlockFrames, the last one shorter; out advances four bytes a
    // frame whatever the mixer's layout.
    for (int32_t done = 0; done < frames; done += kMixBlockFrames) {
        const int32_t n = std::min(frames - done, kMixBlockFrames);
        mixfill(block, n);
        widen(block, n, layout, out + 4 * done);
    }
}

int32_t driverrate() { return driver().rate; }

uint32_t openedformat() { return driver().opened; }

int32_t setreverbtype(int32_t type) {
    SndDriver &d = driver();
    // Kept even while stopped; opendevice applies it at the next open.
    d.reverbType = type;
    return d.started ? applyreverbtype(type) : 0;
}

int32_t locksound() {
    SndDriver &d = driver();
    if (!entercritical(d.lock))
        return kSndNotStarted;
    // Finished channels are reaped only on the outermost entry; a nested call takes depth from 1
    // to 2 and skips it.
    if (++d.depth == 1)
        mixreapchannels();
    return 0;
}

int32_t unlocksound() {
    SndDriver &d = driver();
    if (!d.lock)
        return kSndNotStarted;
    // depth is guarded by the lock, so it is lowered before the lock is released.
    --d.depth;
    leavecritical(d.lock);
    return 0;
}

int32_t playtemplate(const SndSample *t, int32_t mode, int32_t channel, int32_t pan, int32_t volume, int32_t cents,
                     int32_t send) {
    SndDriver &d = driver();
    if (!d.started)
        return kSndNotStarted;
    if (!t || !validchannel(channel) || !validbyte(pan) || !validbyte(volume) || !validbyte(send))
        return kSndBadArgument;
    SoundLock hold;
    SndChannelFormat &f = d.formats[channel];
    // A template plays as plain stereo panned by byte. Setting all three fields keeps a surround
    // sound played earlier on this channel from affecting later pan and level changes.
    f.kind = 0;
    f.panByByte = 1;
    f.position = 0;
    if (t->status < 0)
        return t->status;
    const int32_t layout = layoutof(t->bits, t->channels);
    if (!layout)
        return kSndBadFormat;
    int32_t frames = 0, loopStart = 0, loopEnd = 0;
    // Streamed sounds get 0 frames and loop points of -1; for a sound in memory, a negative loop
    // point such as -5 is raised to -1.
    playextent(*t, mode, &frames, &loopStart, &loopEnd);
    setformat(f, *t, frames);
    int32_t left = 0, right = 0;
    panlinear(pan, volume, &left, &right);
    return mixstartchannel(channel, layout, t->codec, mode, t->data, t->dataBytes, frames, loopStart, loopEnd, left,
                           right, pitchstep(t->rate, d.rate, cents), qualitylevel(d.levelBias), send);
}

int32_t playtaggedheader(int32_t version, const SndSample *h, int32_t mode, int32_t channel, int32_t pan,
                         int32_t volume, int32_t cents, int32_t send, int32_t position, int32_t, int32_t panByByte) {
    SndDriver &d = driver();
    if (!d.started)
        return kSndNotStarted;
    if (version != 0)
        return kSndBadFormat;
    if (!h || !validchannel(channel) || !validbyte(pan) || !validbyte(volume) || !validbyte(send))
        return kSndBadArgument;
    // A sound in memory needs its data field.
    if (mode == 1 && !h->hasDataField)
        return kSndBadFormat;
    SoundLock hold;
    // Works on a copy, so a header refused for its kind or channel count leaves the channel's
    // record untouched.
    SndChannelFormat f = d.formats[channel];
    f.panByByte = panByByte ? 1 : 0;
    f.position = static_cast<uint16_t>(position);
    f.kind = static_cast<uint8_t>(h->kind);
    if (h->kind != 0 && h->kind != 1)
        return kSndBadFormat;
    if (h->kind == 1 && h->channels != 1)
        return kSndBadFormat;
    int32_t frames = 0, loopStart = 0, loopEnd = 0;
    playextent(*h, mode, &frames, &loopStart, &loopEnd);
    setformat(f, *h, frames);
    int32_t left = 0, right = 0;
    // Runs before the copy is stored, because a surround pan updates the last gains in it.
    channelgains(f, pan, volume, &left, &right);
    const int32_t layout = layoutof(h->bits, h->channels);
    d.formats[channel] = f;
    if (!layout)
        return kSndBadFormat;
    return mixstartchannel(channel, layout, h->codec, mode, h->data, h->dataBytes, frames, loopStart, loopEnd, left,
                           right, pitchstep(h->rate, d.rate, cents), qualitylevel(h->quality + d.levelBias), send);
}

// The mask wraps the index instead of refusing it: 17 reads channel 1 and -1 reads channel 15. It
// relies on kSndChannels being a power of two.
const SndChannelFormat &channelformat(int32_t channel) { return driver().formats[channel & (kSndChannels - 1)]; }

namespace {

// Sets the channel's gains from a pan and a level: -7 for a kind other than
// plain or surround.
int32_t applygains(int32_t channel, int32_t pan, int32_t level) {
    int32_t left = 0, right = 0;
    if (!channelgains(driver().formats[channel], pan, level, &left, &right))
        return kSndBadFormat;
    mixsetgains(channel, left, right);
    return 0;
}

// Checks started, then the channel, and holds the lock while fn runs, so fn sees a record that no
// other lock holder is changing.
template <typename Fn>
int32_t onchannel(int32_t channel, Fn fn) {
    if (!driver().started)
        return kSndNotStarted;
    if (!validchannel(channel))
        return kSndBadArgument;
    SoundLock hold;
    return fn(driver().formats[channel]);
}

bool plainorsurround(const SndChannelFormat &f) { return f.kind == 0 || f.kind == 1; }

}  // namespace

int32_t setchannellevel(int32_t channel, int32_t level) {
    // A stopped library is reported ahead of a bad level, the same order that onchannel uses.
    if (!validbyte(level))
        return soundstarted() ? kSndBadArgument : kSndNotStarted;
    return onchannel(channel, [channel, level](SndChannelFormat &) {
        return applygains(channel, sndvoice(channel).pan, level);
    });
}

int32_t setchannelpan(int32_t channel, int32_t pan) {
    if (!validbyte(pan))
        return soundstarted() ? kSndBadArgument : kSndNotStarted;
    return onchannel(channel, [channel, pan](SndChannelFormat &f) {
        // The last call decides how the channel is placed: this one selects the pan byte,
        // setchannelposition the stored position.
        f.panByByte = 1;
        return applygains(channel, pan, sndvoice(channel).level);
    });
}

int32_t setchannelposition(int32_t channel, int32_t position) {
    return onchannel(channel, [channel, position](SndChannelFormat &f) {
        // Keeps the low 16 bits, so positions wrap: -1 becomes 65535 and 65537 becomes 1.
        f.position = static_cast<uint16_t>(position);
        f.panByByte = 0;
        return applygains(channel, sndvoice(channel).pan, sndvoice(channel).level);
    });
}

int32_t setchannelpitch(int32_t channel, int32_t cents) {
    return onchannel(channel, [channel, cents](SndChannelFormat &f) {
        if (!plainorsurround(f))
            return kSndBadFormat;
        // Uses the sound's own rate, recorded by setformat when the channel was started.
        mixsetpitch(channel, pitchstep(f.rate, driver().rate, cents));
        return 0;
    });
}

int32_t setchannelsend(int32_t channel, int32_t send) {
    return onchannel(channel, [channel, send](SndChannelFormat &) { return mixsetsend(channel, send); });
}

int32_t stopchannel(int32_t channel) {
    return onchannel(channel, [channel](SndChannelFormat &f) {
        if (!plainorsurround(f))
            return kSndBadFormat;
        return mixstopchannel(channel);
    });
}

int32_t fillsilence(void *buffer, int32_t capacity, int32_t frames, int32_t channel) {
    if (!driver().started)
        return kSndNotStarted;
    if (!buffer || capacity < 0 || !validchannel(channel))
        return kSndBadArgument;
    const SndChannelFormat &f = driver().formats[channel];
    // Compared in 64 bits, so a large count is cut to capacity before it is narrowed to 32.
    const auto bytes =
        static_cast<int32_t>(std::min<int64_t>(silencebytes(f.codec, f.channels, f.bits, frames), capacity));
    std::memset(buffer, 0, static_cast<size_t>(bytes));
    return bytes;
}

int32_t defaultplayparams(SndPlayParams *p) {
    if (!p)
        return kSndBadArgument;
    *p = SndPlayParams{};
    // -1 is no patch index, so the caller has to name a patch before playing.
    p->patch = -1;
    p->bank = 255;
    p->key = 60;
    p->velocity = 127;
    p->pan = 64;
    p->volume = 127;
    p->bend = 64;
    p->send = 127;
    return 0;
}

void setstreamvoice(int32_t handle) { driver().streamVoice = handle; }

namespace {

// Stores the music stream's volume and hands it to the stream's voice.
template <typename Apply>
int32_t streamvolume(int32_t volume, Apply apply) {
    SndDriver &d = driver();
    if (!d.started)
        return kSndNotStarted;
    if (!validbyte(volume))
        return kSndBadArgument;
    SoundLock hold;
    // Stored first, so the value is kept when no stream voice exists. A fade stores its target at
    // once.
    d.streamVolume = volume;
    if (voiceindex(d.streamVoice) >= 0)
        apply(d.streamVoice);
    return 0;
}

}  // namespace

int32_t setstreamvolume(int32_t volume) {
    return streamvolume(volume, [volume](int32_t voice) { setvoicevolume(voice, volume); });
}

int32_t fadestreamvolume(int32_t steps, int32_t volume) {
    return streamvolume(volume, [steps, volume](int32_t voice) { fadevoicevolume(voice, steps, volume); });
}

int32_t getstreamvolume() {
    SndDriver &d = driver();
    if (!d.started)
        return kSndNotStarted;
    SoundLock hold;
    // A live voice reports its own level, which can differ from the stored volume during a fade.
    return voiceindex(d.streamVoice) >= 0 ? voicelevel(d.streamVoice) : d.streamVolume;
}

int32_t storedstreamvolume() { return driver().streamVolume; }
