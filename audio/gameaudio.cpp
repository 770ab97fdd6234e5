// The game's use of the sound library: start and shutdown, bank slots, menu
// and race music.
#include "gameaudio.h"

#include <cstdio>

#include "arrangement.h"
#include "core/core.h"
#include "frontend/frontend.h"
#include "race/race.h"
#include "sfx.h"
#include "sndbank.h"
#include "snddriver.h"
#include "streamplayer.h"
#include "voice.h"

// startLibrary clears this and Audio_gEffectsOn when the library will not start. With both at 0,
// the init, restart and shutdown functions return without calling the library.
int32_t Audio_gSoundOn = 1;
int32_t Audio_gEffectsOn = 1;
int32_t Audio_gSavedSoundOn = 1;
int32_t Audio_gMusicOn;
// Audio_StopMusicNow reads this to choose between stopping a stream and stopping an arrangement,
// so Audio_StartRaceMusic and Audio_StartFrontEndMusic reset it before they start anything.
int32_t Audio_gPlainStream;
int32_t Audio_gAltMusicSet;
int32_t Audio_gSurround;
int32_t Audio_gStereo = 1;
int32_t Audio_gInteractiveMusic;
int32_t Audio_gSavedMusicLevel;
int32_t Audio_gSavedMusicSection;
CdStream *Audio_gMusicStream;
int32_t Sfx_gBankHandles[kSfxBankSlots];
void *Sfx_gBankBlocks[kSfxBankSlots];

namespace {

constexpr int32_t kInstallMusicFolder = 15;
constexpr int32_t kInstallSoundFolder = 16;
constexpr int32_t kStreamBlockSize = 16384;
constexpr int32_t kFrontEndRingBytes = 307200;
constexpr int32_t kMusicFadeSteps = 100;
constexpr int32_t kArrangementLeadMs = 1500;
// Pieces 0..8 and 9..17 are two parallel sets, so adding 9 moves a piece to its counterpart: 2
// (obakrock) becomes 11 (obaktech).
constexpr int32_t kSecondSetOffset = 9;
constexpr int32_t kShowIndex = 18;
constexpr int32_t kNoTrack = 99;
constexpr int32_t kCopyChunk = 0x80000;
constexpr int32_t kTempMusicBytes = 15728640;
constexpr int32_t kBankMovable = 7;
constexpr int32_t kQuietBias = -50;
constexpr int32_t kStopWaitPolls = 2000;  // polls of at most 1 ms each

constexpr const char *kMusicNames[kMusicPieces] = {"pionrock", "ncntrock", "obakrock", "pacrock",  "lastrock",
                                                   "ncntrock", "medrock",  "himrock",  "hollyrok", "piontech",
                                                   "ncnttech", "obaktech", "pactech",  "lasttech", "ncnttech",
                                                   "medtech",  "himtech",  "hollytec", "show",     "credits"};
// The first section of a race's arrangement on reversed tracks.
constexpr int32_t kReversedFirstSection[kMusicPieces] = {0, 0, 4, 2, 2, 5, 5, 6, 5, 0, 0, 4, 2, 2, 5, 5, 6, 5, 0, 0};
// The plain-stream choice (musicPick 1..16) as a music index.
constexpr int32_t kPickTable[16] = {9, 0, 11, 2, 13, 4, 14, 5, 12, 3, 15, 6, 16, 7, 17, 8};

// The two "show" toggles: one for plain streams, one for arrangements.
int32_t gShowStream, gShowArrangement;
// The loaded ".map" file, owned here. It is replaced by the next startArrangement and released by
// Audio_StopMusicNow.
void *gArrangementBlock;

bool remote() { return Front_gSettings.remoteMode != 0; }
bool musicAllowed() { return Audio_gSoundOn && !remote(); }

const char *folder(int32_t line) { return InstallText_Line(line); }

// The index a track number names (99 counts as 0), -1 for one above 19.
int32_t musicIndex(int32_t track) {
    if (track == kNoTrack)
        return 0;
    // The -1 matters because the result indexes kMusicNames unchecked; callers must test for a
    // negative index before using it.
    return track >= 0 && track < kMusicPieces ? track : -1;
}

// Pieces from 9 up pass through unchanged, so applying this twice gives the same result as once,
// and "show" and "credits" have no second form.
int32_t secondSet(int32_t index) {
    return Audio_gAltMusicSet && index < kSecondSetOffset ? index + kSecondSetOffset : index;
}

// "<folder><stem><ext>", the stem of 18 alternating on every start.
void musicFile(char *out, size_t size, const char *dir, int32_t index, int32_t &showToggle, const char *ext) {
    const char *stem = kMusicNames[index];
    if (index == kShowIndex) {
        stem = showToggle ? "show2" : "show";
        // The toggle flips after the name is chosen, and for piece 18 alone. It comes in by
        // reference so that a caller can pass a local copy and leave the shared alternation where
        // it was.
        showToggle ^= 1;
    }
    std::snprintf(out, size, "%s%s%s", dir, stem, ext);
}

void tempMusicName(char *out, size_t size) { std::snprintf(out, size, "%stemp.mus", folder(kInstallTempFolder)); }

void freeArrangement() {
    if (gArrangementBlock)
        freemem(gArrangementBlock);
    // Clearing the pointer lets this run again with nothing loaded, as happens when a stop follows
    // a stop.
    gArrangementBlock = nullptr;
}

// Starts the arrangement of the index over the ".mus" file: 0 when it plays.
int32_t startArrangement(int32_t index, const char *musFile) {
    char map[260];
    musicFile(map, sizeof map, folder(kInstallMusicFolder), index, gShowArrangement, ".map");
    freeArrangement();
    gArrangementBlock = loadfile(map, 0);
    if (!gArrangementBlock)
        return -1;
    sndstoparrangement();
    if (loadarrangement(static_cast<const uint8_t *>(gArrangementBlock), blocksize(gArrangementBlock)) != 0)
        return -1;
    return playarrangement(Audio_gMusicStream, musFile, kArrangementLeadMs);
}

// Asks for the chosen format only when the device reports all of its bits: options 0 and 1 give
// 0x804, so both 0x800 and 0x004 must be in caps. Otherwise, or when caps is negative, -1 is
// passed instead of a format.
void startLibrary(int32_t sampleWidthOption, int32_t channelOption) {
    const int32_t caps = sounddevicecaps();
    const int32_t format = Audio_OutputFormat(sampleWidthOption, channelOption);
    const bool offered = caps >= 0 && format != 0 && (caps & format) == format;
    if (startsound(offered ? format : -1, 0) != 0) {
        // Both switches go off together, which turns the later music calls into no-ops through
        // musicAllowed.
        Audio_gSoundOn = 0;
        Audio_gEffectsOn = 0;
        return;
    }
    Audio_gStereo = channelOption == 1 ? 0 : 1;
}

}  // namespace

const char *Audio_MusicName(int32_t index) { return index >= 0 && index < kMusicPieces ? kMusicNames[index] : ""; }

int32_t Audio_OutputFormat(int32_t sampleWidthOption, int32_t channelOption) {
    if ((sampleWidthOption != 0 && sampleWidthOption != 1) || (channelOption != 0 && channelOption != 1))
        return 0;
    // Rows follow the sample width option and columns the channel option, where 1 is mono. Every
    // word carries 0x800, which satisfies the 0x3F00 mask that mixstart insists on.
    static constexpr int32_t kFormats[2][2] = {{0x808, 0x804}, {0x802, 0x801}};
    return kFormats[sampleWidthOption][channelOption];
}

void Audio_InitSound() {
    // Runs before the early return, so the handles hold their defaults even when sound is switched
    // off.
    for (int32_t i = 0; i < kSfxBankSlots; ++i)
        Sfx_gBankHandles[i] = i;
    Audio_gSurround = 0;
    if (!Audio_gSoundOn && !Audio_gEffectsOn)
        return;
    const FeSettings &s = Front_gSettings;
    startLibrary(s.audioOptionC, s.audioOptionA);
    // startLibrary returns nothing, so the library itself is asked whether the start worked before
    // more calls are made to it.
    if (!soundstarted())
        return;
    setlevelbias(s.audioOptionB ? 0 : kQuietBias);
    Sfx_InitSubMix();
    Audio_gSurround = 0;
}

// Bank handles and the level bias stay as they are; just the output format and the sub mix are set
// up again.
void Audio_RestartSound(int32_t sampleWidthOption, int32_t channelOption) {
    Audio_gSurround = 0;
    if (!Audio_gSoundOn && !Audio_gEffectsOn)
        return;
    startLibrary(sampleWidthOption, channelOption);
    if (soundstarted())
        Sfx_InitSubMix();
}

int32_t Audio_ShutdownSound() {
    if (!Audio_gSoundOn && !Audio_gEffectsOn)
        return 0;
    // A failed close keeps the library (and its lock) started.
    return stopsound();
}

// Opens the bank inside the loaded file image. When the library answers that the bank can move, a
// block of banksize bytes takes over and the whole image is freed. The slot's old block pointer is
// overwritten, so a block still held there has to be released beforehand.
void Audio_LoadBank(const char *name, int32_t slot) {
    if (slot < 0 || slot >= kSfxBankSlots)
        return;
    char path[260];
    std::snprintf(path, sizeof path, "%s%s.bnk", folder(kInstallSoundFolder), name);
    void *image = loadfile(path, 0);
    if (!image) {
        Sfx_gBankHandles[slot] = kSndBadArgument;
        return;
    }
    int32_t handle = kSndBadArgument;
    const int32_t r = openbankinplace(&handle, image, blocksize(image));
    if (r < 0) {
        // The negative status takes the handle's place, so effects using this slot pass an invalid
        // bank to the library. The image is freed because no bank refers to it.
        Sfx_gBankHandles[slot] = r;
        freemem(image);
        return;
    }
    void *block = image;
    if (r == kBankMovable) {
        const int32_t size = banksize(handle);
        // Failing to get the smaller block is not an error: the bank simply stays in the full
        // image, and block keeps pointing there.
        void *header = size > 0 ? allocmem("bhdr", size, 0) : nullptr;
        if (header && movebank(header, handle) == 0) {
            // The image may go only after movebank has succeeded, since until then the open bank
            // still lies in it.
            freemem(image);
            block = header;
        } else if (header) {
            freemem(header);
        }
    }
    Sfx_gBankHandles[slot] = handle;
    Sfx_gBankBlocks[slot] = block;
}

// Frees the block of slot 0 alone; the blocks of the other slots stay allocated until
// Audio_FreeBankBlocks. The close comes first so that the library is done with the memory before
// it goes.
void Audio_CloseAllBanks() {
    closebank(-1);
    if (Sfx_gBankBlocks[0])
        freemem(Sfx_gBankBlocks[0]);
    Sfx_gBankBlocks[0] = nullptr;
}

void Audio_FreeBankBlocks() {
    // Iterates by reference so that the null lands in the array itself; a second call then finds
    // nothing to free.
    for (void *&block : Sfx_gBankBlocks) {
        if (block)
            freemem(block);
        block = nullptr;
    }
}

// Does nothing while a stream is already open, so a new size takes effect only after
// Audio_CloseMusicStream.
void Audio_OpenMusicStream(int32_t kilobytes) {
    if (!musicAllowed() || Audio_gMusicStream)
        return;
    Audio_gMusicStream = opencdstream(kilobytes * 1024, kStreamBlockSize, 0);
}

void Audio_OpenFrontEndMusicStream() {
    if (!musicAllowed() || Audio_gMusicStream)
        return;
    // 307200 bytes is 300 KB, the same as Audio_OpenMusicStream(300).
    Audio_gMusicStream = opencdstream(kFrontEndRingBytes, kStreamBlockSize, 0);
}

// Leaves out the musicAllowed test, so a stream opened earlier is still closed after sound has
// been switched off.
void Audio_CloseMusicStream() {
    if (!Audio_gMusicStream)
        return;
    stopstream();
    closecdstream(Audio_gMusicStream);
    Audio_gMusicStream = nullptr;
}

void Audio_PlayMusicStream(int32_t track, int32_t volume) {
    int32_t index = musicIndex(track);
    if (!musicAllowed() || index < 0 || !Audio_gMusicStream)
        return;
    // Taken before secondSet, which can turn piece 0 into 9; tested afterwards, that piece would
    // wrongly count as steerable music.
    Audio_gMusicOn = index != 0;
    if (Front_gSettings.musicOn)
        index = secondSet(index);
    char name[260];
    musicFile(name, sizeof name, folder(kInstallMusicFolder), index, gShowStream, ".asf");
    SndPlayParams params{};
    defaultplayparams(&params);
    // The stream starts silent and the fade below raises it to the wanted volume.
    params.volume = 0;
    if (openstreamqueue(Audio_gMusicStream, params) < 0)
        return;
    queuestreamfile(name, 0);
    fadestreamvolume(kMusicFadeSteps, volume);
}

// With interactive music on, or no pick made, the track comes back unchanged. A pick of 3 gives
// kPickTable[2], which is 11; a pick above 16 draws a random entry.
int32_t Audio_PickMusicTrack(int32_t track) {
    const int32_t pick = Front_gSettings.musicPick;
    if (Front_gSettings.musicOn || pick <= 0)
        return track;
    if (pick <= 16)
        return kPickTable[pick - 1];
    return kPickTable[Sfx_NextRandomByte() % 16];
}

// Takes one of two paths: a plain stream for pieces 0..8 when interactive music is off, otherwise
// an arrangement over the temporary ".mus" file.
void Audio_StartRaceMusic(int32_t track, int32_t volume) {
    int32_t index = musicIndex(track);
    if (!musicAllowed() || index < 0 || !Audio_gMusicStream)
        return;
    Audio_gPlainStream = 0;
    Audio_gInteractiveMusic = Front_gSettings.musicOn;
    if (!Audio_gInteractiveMusic && index < kSecondSetOffset) {
        if (Front_gSettings.musicPick > 0)
            index = Audio_PickMusicTrack(index);
        Audio_PlayMusicStream(index, volume);
        Audio_gPlainStream = 1;
        return;
    }
    Audio_gMusicOn = index != 0;
    index = secondSet(index);
    char mus[260];
    // Audio_CopyMusicToTemp has to fill this file beforehand, for the same track and with
    // Audio_gAltMusicSet unchanged, or map and music will not match.
    tempMusicName(mus, sizeof mus);
    if (startArrangement(index, mus) != 0)
        return;
    setstreamvolume(0);
    fadestreamvolume(kMusicFadeSteps, volume);
    // Pieces 0 and 9 keep their normal opening. The table repeats its values for the second set,
    // so pieces 2 and 11 both begin at section 4.
    if (GameSetup_gData.reversed && index != 0 && index != kSecondSetOffset) {
        setarrangementsection(kReversedFirstSection[index], 0);
        Audio_gSavedMusicSection = kReversedFirstSection[index];
    }
}

void Audio_StartFrontEndMusic(int32_t track, int32_t volume) {
    int32_t index = musicIndex(track);
    if (!musicAllowed() || index < 0 || !Audio_gMusicStream)
        return;
    Audio_gPlainStream = 0;
    Audio_gMusicOn = index != 0;
    index = secondSet(index);
    char mus[260];
    int32_t toggle = gShowArrangement;  // the map takes this start's name
    // The local toggle is flipped here and the shared one inside startArrangement, so ".mus" and
    // ".map" agree on "show" or "show2".
    musicFile(mus, sizeof mus, folder(kInstallMusicFolder), index, toggle, ".mus");
    setmastervolume(0);
    const int32_t r = startArrangement(index, mus);
    // Restored before the result is checked, so a failed start cannot leave all sound muted.
    setmastervolume(127);
    if (r != 0)
        return;
    setstreamvolume(0);
    fadestreamvolume(kMusicFadeSteps, volume);
}

// Cuts the music without a fade but leaves Audio_gMusicStream open, ready for another start.
void Audio_StopMusicNow() {
    if (!musicAllowed())
        return;
    setstreamvolume(0);
    haltstream();
    if (Audio_gPlainStream)
        stopstream();
    else
        sndstoparrangement();
    freeArrangement();
}

void Audio_StopMusic() {
    if (!musicAllowed())
        return;
    fadestreamvolume(kMusicFadeSteps, 0);
    // The fade runs in the voice service; waited for with a bound, not spun.
    for (int32_t i = 0; i < kStopWaitPolls && getstreamvolume() > 0; ++i) {
        polltasks(0);
        threadsleep(1);
    }
    // Runs whether the fade reached 0 or the wait ran out, so the music is stopped on return
    // either way.
    Audio_StopMusicNow();
}

int32_t Audio_CopyMusicToTemp(int32_t track) {
    int32_t index = musicIndex(track);
    if (!Front_gSettings.musicOn || remote() || index < 0)
        return 0;
    index = secondSet(index);
    char source[260], target[260];
    // A throwaway toggle of 0 always names "show" for piece 18 and leaves the shared alternation
    // alone.
    int32_t toggle = 0;
    musicFile(source, sizeof source, folder(kInstallMusicFolder), index, toggle, ".mus");
    tempMusicName(target, sizeof target);
    void *buffer = allocmem("bufPtr", kCopyChunk, 0);
    if (!buffer)
        return 0;
    WinFileHandle in = 0, out = 0;
    int32_t size = 0;
    openfile(source, &in, nullptr, &size);
    createfile(target, &out, nullptr, nullptr);
    // File handles are negative when open and 0 here when not, hence the reversed-looking tests.
    bool ok = in < 0 && out < 0;
    // A file of 1200000 bytes is copied as 524288, 524288 and 151424. An exact multiple of the
    // chunk ends with a pass of 0 bytes, where n == 0 skips the seek.
    for (int32_t at = 0; ok && at <= size; at += kCopyChunk) {
        const int32_t n = size - at < kCopyChunk ? size - at : kCopyChunk;
        ok = (n == 0 || seekfile(in, at) == at || at == 0) && readfile(in, buffer, n) == n &&
             writefile(out, buffer, n) == n;
        if (n < kCopyChunk)
            break;
    }
    if (in < 0)
        closefile(in);
    if (out < 0)
        closefile(out);
    freemem(buffer);
    return ok ? 1 : 0;
}

int32_t Audio_CreateTempMusic() {
    char name[260];
    tempMusicName(name, sizeof name);
    if (fileexists(name))
        deletefile(name);
    WinFileHandle out = 0;
    createfile(name, &out, nullptr, nullptr);
    if (out >= 0)
        return 0;
    // A seek stops at the file's end, so the length is set, not written.
    const bool sized = truncwinfile(out, kTempMusicBytes) != 0;
    closefile(out);
    return sized ? 1 : 0;
}

void Audio_DeleteTempMusic() {
    char name[260];
    tempMusicName(name, sizeof name);
    if (fileexists(name))
        deletefile(name);
}
