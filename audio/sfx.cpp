// The game's sound control: effect slots, pans, impacts, weather and the
// race's volume switches.
#include "sfx.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "carsnd.h"
#include "core/core.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "gameaudio.h"
#include "race/race.h"
#include "sndbank.h"
#include "snddriver.h"
#include "voice.h"

namespace {

// A fixed shuffle of 0..255 (Fisher-Yates on a linear congruential
// sequence), so that successive bytes look random and repeat every 256.
constexpr std::array<uint8_t, 256> shuffledBytes() {
    std::array<uint8_t, 256> bytes{};
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    uint32_t state = 0x2545F491;
    // j runs from 0 to i, i included, so a byte may stay where it is. The shift drops the state's
    // low bits, which have short periods.
    for (int i = 255; i > 0; --i) {
        state = state * 1664525u + 1013904223u;
        int j = static_cast<int>((state >> 8) % static_cast<uint32_t>(i + 1));
        uint8_t t = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = t;
    }
    return bytes;
}

constexpr int32_t kMaxLevel = 127;
constexpr int32_t kCentre = 64;
constexpr int32_t kStopSteps = 5;
constexpr int32_t kMusicFadeSteps = 100;
constexpr int32_t kSubMixType = 20;
constexpr Fix16 kImpactFullSpeed = 10 * 0x10000;
constexpr int32_t kSplitLeftView = 32;
constexpr int32_t kTrackWithCave = 7;
constexpr int32_t kTrackSharpHits = 8;

int32_t clampLevel(int32_t v) { return std::clamp(v, 0, kMaxLevel); }

bool splitScreen() { return GameSetup_gData.commMode == kCommSplitScreen; }

// A bank of the nine that plays at full effect volume: countdown, speech
// and the two car voices.
bool fullVolumeBank(int32_t bank) {
    for (int32_t slot : {kSfxCountdownBank, kSfxSpeechBank, kSfxVoiceBank, kSfxVoiceBank2})
        if (Sfx_gBankHandles[slot] == bank)
            return true;
    return false;
}

// The pan byte of a plain (not surround) pan: reversed on mirrored tracks,
// clamped, centred on mono output.
int32_t plainPan(int32_t pan) {
    // Mirrored before clamping: 20 becomes 107, and an out-of-range 200 becomes -73 and then 0.
    if (GameSetup_gData.mirrored)
        pan = kMaxLevel - pan;
    pan = clampLevel(pan);
    return Audio_gStereo ? pan : kCentre;
}

void setPan(int32_t voice, int32_t pan) {
    // The mask turns Sfx_SurroundPan's signed positions into 16-bit ones: -0x3FFE becomes 0xC002.
    // Surround positions are not mirrored here.
    if (Audio_gSurround)
        setvoiceposition(voice, Audio_gStereo ? (pan & 0xFFFF) : 0);
    else
        setvoicepan(voice, plainPan(pan));
}

// min(127, speed x 127 / 10.0) for a 16.16 speed.
int32_t speedLevel(Fix16 speed) {
    if (speed <= 0)
        return 0;
    // The product needs 64 bits, as a large 16.16 speed times 127 leaves 32. Speed 5.0 is 327680,
    // giving 63.
    return static_cast<int32_t>(std::min<int64_t>(kMaxLevel, int64_t{speed} * kMaxLevel / kImpactFullSpeed));
}

// One random bit of the shared generator: the first choice on 0.
int32_t either(int32_t first, int32_t second) { return (Sfx_Random() & 1) == 0 ? first : second; }

// Each row is a patch and its two substitutes. A patch that has no row may repeat, and equal
// substitutes are returned without drawing a random bit.
int32_t avoidRepeat(int32_t patch, std::initializer_list<std::array<int32_t, 3>> swaps) {
    if (patch != Sfx_gLastHitPatch)
        return patch;
    for (const auto &s : swaps)
        if (s[0] == patch)
            return s[1] == s[2] ? s[1] : either(s[1], s[2]);
    return patch;
}

}  // namespace

const std::array<uint8_t, 256> Sfx_gRandomBytes = shuffledBytes();
uint8_t Sfx_gRandomPos;

int32_t Sfx_gMusicVolume;
int32_t Sfx_gRaceMusicVolume;
int32_t Sfx_gEffectsVolume;
int32_t Sfx_gSavedEffectsVolume;
int32_t Sfx_gEffectsToggledOn = 1;
int32_t Sfx_gMusicToggledOn = 1;
int32_t Sfx_gVoicesStarted;
int32_t Sfx_gSubMixOn;
SfxSlot Sfx_gSlots[kSfxSlots];
uint8_t Sfx_gScrapePitch[kSfxSlots];
int32_t Sfx_gLastHitPatch = -1;

// The position is a uint8_t, so stepping past 255 gives 0 and the index stays inside the table.
uint8_t Sfx_NextRandomByte() { return Sfx_gRandomBytes[Sfx_gRandomPos++]; }

namespace {
RandState gRandom;  // main thread
bool gRandomSeeded;
}  // namespace

void Sfx_SeedRandom(uint32_t seed) {
    randseedstate(gRandom, seed);
    gRandomSeeded = true;
}

uint32_t Sfx_Random() {
    if (!gRandomSeeded)
        Sfx_SeedRandom(1);
    return randnextstate(gRandom);
}

int32_t Sfx_Play(int32_t bank, int32_t patch, int32_t pan, int32_t volume, int32_t bend) {
    if (!Audio_gEffectsOn || bank < 0 || bank >= kSndBankSlots)
        return kSndBadArgument;
    SndPlayParams p{};
    defaultplayparams(&p);
    p.bank = static_cast<uint8_t>(bank);
    p.patch = patch;
    // Volume 100 at effects volume 64 gives 50, then 25 for an ordinary bank. Effects volume 0
    // still starts a voice, at volume 0.
    int32_t level = volume * Sfx_gEffectsVolume / kMaxLevel;
    if (!fullVolumeBank(bank))
        level /= 2;
    p.volume = static_cast<uint8_t>(clampLevel(level));
    p.bend = static_cast<uint8_t>(clampLevel(bend));
    if (Audio_gSurround) {
        p.surround = 1;
        p.position = static_cast<uint16_t>(Audio_gStereo ? pan : 0);
    } else {
        p.pan = static_cast<uint8_t>(plainPan(pan));
    }
    ++Sfx_gVoicesStarted;
    return playbankpatch(&p);
}

void Sfx_PlayMenu(int32_t patch, int32_t volume) {
    // The front end's bank is loaded into the engine slot by Sfx_LoadFrontEndBank, so its sounds
    // are played from there.
    Sfx_Play(Sfx_gBankHandles[kSfxEngineBank], patch, Audio_gSurround ? 0 : kCentre, volume, kCentre);
}

int32_t Sfx_SlotBank(int32_t slot, int32_t patch) {
    static constexpr int32_t kDefaultBank[kSfxSlots] = {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2,
                                                        0, 1, 5, 5, 2, 2, 5, 1, 2, 5, 5, 2};
    int32_t game = kDefaultBank[slot];
    // The slot test comes first, so patch 0 in slot 14 still plays from the ambience bank. After
    // that the patch number decides, and the table serves what is left. Sfx_StartEngines chooses
    // its banks itself.
    if (slot == 14 || slot == 15 || slot == 18 || slot == 21 || slot == 22 || slot == 23)
        game = kSfxAmbienceBank;
    else if (patch == 0)
        game = kSfxOpponentBank;
    else if (patch == 2)
        game = kSfxEngineBank;
    else if (patch == 10 || patch == 11)
        game = kSfxGeneralBank;
    return Sfx_gBankHandles[game];
}

// Depending on the slot and what it holds, this starts a one-shot, adjusts the running voice, or
// starts a new one. Repeated calls with the same patch therefore keep a loop going instead of
// restarting it.
void Sfx_PlaySlot(int32_t slot, int32_t patch, int32_t pitch, int32_t volume, int32_t pan) {
    if (slot < 0 || slot >= kSfxSlots)
        return;
    pitch = clampLevel(pitch);
    volume = clampLevel(volume);
    SfxSlot &s = Sfx_gSlots[slot];
    const int32_t bank = Sfx_SlotBank(slot, patch);
    // These slots ignore the pitch and do not stop the voice they held, so several hits can sound
    // together.
    if (slot == 15 || slot == 20 || slot == 22) {
        s.voice = Sfx_Play(bank, patch, pan, volume, kCentre);
        s.patch = patch;
        --Sfx_gVoicesStarted;  // one-shots are not counted
        return;
    }
    if (s.patch == patch && s.voice >= 0 && voicedone(s.voice) == 0) {
        // Repeats the scaling and halving Sfx_Play does for an ordinary bank, so the loudness does
        // not jump between the start and the first update.
        setvoicevolume(s.voice, volume * Sfx_gEffectsVolume / kMaxLevel / 2);
        setvoicebend(s.voice, pitch);
        setPan(s.voice, pan);
        return;
    }
    // Slots above 3 cut their old voice off at once, where Sfx_Stop would fade it. The count drops
    // here because Sfx_Play raises it again.
    if (slot > 3 && s.voice >= 0) {
        stopvoice(s.voice);
        --Sfx_gVoicesStarted;
    }
    s.voice = Sfx_Play(bank, patch, pan, volume, pitch);
    s.patch = patch;
}

void Sfx_PlayForView(int32_t slot, int32_t patch, int32_t pitch, int32_t volume, int32_t pan, int32_t viewFlags) {
    if (splitScreen()) {
        // The caller's pan is replaced in split screen. Slot 5 of the left view becomes slot 12,
        // which leaves slot 5 to the other view.
        if (viewFlags == kSplitLeftView) {
            pan = Audio_gSurround ? kSurroundLeft : 0;
            slot += 7;
        } else {
            pan = Audio_gSurround ? kSurroundRight : kMaxLevel;
        }
    }
    Sfx_PlaySlot(slot, patch, pitch, volume, pan);
}

void Sfx_Stop(int32_t slot) {
    if (!Audio_gEffectsOn || slot < 0 || slot >= kSfxSlots)
        return;
    SfxSlot &s = Sfx_gSlots[slot];
    if (s.voice >= 0) {
        fadevoicevolume(s.voice, kStopSteps, -1);
        --Sfx_gVoicesStarted;
    }
    // The slot is free at once while the old voice still fades, so a new sound can start in it
    // without waiting.
    s = {-1, -1};
}

int32_t Sfx_SurroundPan(int32_t pan, int32_t front) {
    if (!Audio_gSurround)
        return pan;
    // Front: pan 64 gives 2, almost straight ahead, and 127 gives 16130. Behind counts back from
    // 255, so 127 gives 16386 and the two halves meet at the sides. Pan 0 behind is 48898, which
    // the cast wraps to -16638, next to the front's -16382.
    const int32_t position = front > 0 ? pan * 256 - 0x3FFE : (255 - pan) * 256 - 0x3FFE;
    return static_cast<int16_t>(position);
}

// The surface pair selects a fixed patch, a random one or a ladder over the strength u; the tests
// run in order, so the first match wins. The two longer ladders avoid the patch played last.
int32_t Sfx_HitPatch(int32_t u, int32_t a, int32_t b) {
    int32_t patch;
    if (a == 7) {
        patch = 2;
    } else if (a == 2 && b == 0) {
        patch = 31;
    } else if (a == 1 && b == 10) {
        patch = 30;
    } else if (a == 1 && (b == 11 || b == 5)) {
        patch = 29;
    } else if (a == 1 && b == 4) {
        patch = u > 110 ? 33 : either(32, 30);
    } else if (a == 1 && b == 12) {
        static constexpr int32_t kGlass[4] = {35, 34, 32, 37};
        patch = kGlass[Sfx_Random() & 3];
    } else if (a == 1 && (b == 0 || b == 3)) {
        // u 50 picks 34; if 34 was also the last hit, 32 or 29 is drawn instead. 33, for the
        // hardest hits, has no row and may repeat.
        patch = u > 80 ? 33 : u > 22 ? 34 : u > 16 ? 32 : 29;
        patch = avoidRepeat(patch, {{32, 34, 29}, {34, 32, 29}, {29, 32, 34}});
    } else {
        patch = u > 90 ? 33 : u > 70 ? 32 : u > 50 ? 37 : u > 25 ? 34 : 30;
        patch = avoidRepeat(patch, {{30, 34, 34}, {32, 34, 37}, {34, 37, 30}, {37, 34, 30}});
    }
    // Overrides the choice made above, after its random draws, and 4 is then remembered as the
    // last hit.
    if (GameSetup_gData.track == kTrackSharpHits && (b == 10 || b == 11 || b == 4 || b == 12))
        patch = 4;
    if (patch != 2)
        Sfx_gLastHitPatch = patch;
    return patch;
}

// Depends on the surfaces alone, without random draws: Sfx_PlayImpact compares the result with the
// slot's patch, and a changing value would restart the loop.
int32_t Sfx_ScrapePatch(int32_t a, int32_t b) {
    if (a == 2 && b == 0)
        return 42;
    if (a == 2 && b == 8)
        return 43;
    if (a == 2 && b == 3)
        return 41;
    if (a == 1 && (b == 0 || b == 3 || b == 8))
        return 40;
    return 44;
}

void Sfx_PlayImpact(int32_t slot, int32_t a, int32_t b, int32_t speed, int32_t squaredDistance, int32_t directionX,
                    int32_t directionZ) {
    if (!Audio_gEffectsOn || Sfx_gEffectsVolume == 0)
        return;
    const int32_t twice = 2 * squaredDistance;
    // Loudness falls linearly with the squared distance: 0 gives 127, 1000 gives 81, and from 2791
    // on it is 0.
    const int32_t l = twice < 5625 ? (5625 - twice) * kMaxLevel / 5625 : 0;
    // A direction of 1.0 is 65536 and adds 64 to the centre, so -1.0 to 1.0 spans 0 to 128;
    // plainPan clamps the top.
    const int32_t pan = Sfx_SurroundPan(directionX / 1024 + kCentre, directionZ);
    if (slot < 0) {
        const int32_t u = speedLevel(speed);
        const int32_t hit = Sfx_HitPatch(u, a, b);
        if (hit == 2 && !(RaceView_gBuilders.effectiveMode && RaceView_gBuilders.effectiveMode(0) == 0))
            return;
        if (hit == 31) {
            Sfx_PlaySlot(20, 31, kCentre, l, pan);
            // Slot 20 plays one-shots, so this second patch sounds over the first. It grows with
            // the strength: l 100 and u 90 give 70, doubled and capped at 127.
            Sfx_PlaySlot(20, 35, kCentre, std::min(kMaxLevel, 2 * (l * u / kMaxLevel)), pan);
        } else if (hit == 4) {
            Sfx_PlaySlot(15, 4, kCentre, l, pan);
        } else if (GameSetup_gData.track == kTrackWithCave && b == 10 &&
                   CarSnd_InCaveStretch(splitScreen() && directionX != 0x10000 ? 1 : 0)) {
            Sfx_PlaySlot(15, static_cast<int32_t>(Sfx_Random() % 100) <= 50 ? 6 : 5, kCentre, l, pan);
            Sfx_PlaySlot(20, 29, kCentre, l / 3, pan);
        } else {
            Sfx_PlaySlot(20, hit, kCentre, l, pan);
        }
        return;
    }
    if (slot >= kSfxSlots)
        return;
    if (speed <= 0) {
        Sfx_Stop(slot);
        return;
    }
    const int32_t q = Sfx_ScrapePatch(a, b);
    const bool scrapeSlot = slot == 6 || slot == 7;
    // The pitch is held from the moment the patch starts, except in slots 6 and 7, where it
    // follows the speed on each call. The comparison has to come before Sfx_PlaySlot, which stores
    // q as the slot's patch.
    if (scrapeSlot || Sfx_gSlots[slot].patch != q)
        Sfx_gScrapePitch[slot] = static_cast<uint8_t>(speedLevel(speed));
    int32_t w = Sfx_gScrapePitch[slot];
    const int32_t volume = scrapeSlot ? l * speedLevel(speed) / kMaxLevel : l;
    if (q == 44)
        w = std::max(0, w - 60);
    Sfx_PlaySlot(slot, q, w, volume, pan);
}

void Sfx_PlayWeather(int32_t view, int32_t patch) {
    if (!Audio_gEffectsOn)
        return;
    int32_t volume = 119;
    if (patch < 0) {
        patch = static_cast<int32_t>(Sfx_Random() & 3);
        // A random patch gets a volume from 90 to 119; a given one plays at 119.
        volume = 90 + static_cast<int32_t>(Sfx_Random() % 30);
    }
    int32_t pan;
    if (splitScreen())
        pan =
            view == 0 ? (Audio_gSurround ? kSurroundRight : kMaxLevel) : (Audio_gSurround ? kSurroundSecondPlayer : 0);
    else
        pan = Audio_gSurround ? static_cast<int32_t>(Sfx_Random() % 65535) : static_cast<int32_t>(Sfx_Random() & 127);
    Sfx_Play(Sfx_gBankHandles[kSfxWeatherBank], patch, pan, volume, kCentre);
}

void Sfx_ToggleEffects() {
    // Only the volume changes: no voice is stopped, and a playing slot falls silent when
    // Sfx_PlaySlot next updates it. While the volume is 0, Sfx_PlayImpact returns early.
    if (Sfx_gEffectsToggledOn) {
        Sfx_gSavedEffectsVolume = Sfx_gEffectsVolume;
        Sfx_gEffectsVolume = 0;
        Sfx_gEffectsToggledOn = 0;
    } else {
        Sfx_gEffectsVolume = Sfx_gSavedEffectsVolume;
        Sfx_gEffectsToggledOn = 1;
    }
}

void Sfx_ToggleMusic() {
    if (Sfx_gMusicToggledOn) {
        setstreamvolume(0);
        Sfx_gMusicToggledOn = 0;
    } else {
        setstreamvolume(Sfx_gRaceMusicVolume);
        Sfx_gMusicToggledOn = 1;
    }
}

void Sfx_StopLoopSlots() {
    // Slots 0 to 3, 10 and 11 belong to the engines that Sfx_StartEngines started, and 20 holds
    // one-shot hits; these are left alone.
    for (int32_t slot = 4; slot < kSfxSlots; ++slot)
        if (slot != 10 && slot != 11 && slot != 20)
            Sfx_Stop(slot);
}

void Sfx_MuteAll() { setmastervolume(0); }

void Sfx_RestoreVolume() {
    setmastervolume(kMaxLevel);
    if (Sfx_gMusicToggledOn && Sfx_gRaceMusicVolume > 0)
        setstreamvolume(Sfx_gRaceMusicVolume);
}

void Sfx_SetSubMix(int32_t on) {
    if (on == Sfx_gSubMixOn)
        return;
    setreverblevel(0, on ? kMaxLevel : 0);
    Sfx_gSubMixOn = on;
}

void Sfx_SilenceAll() {
    setmastervolume(0);
    Audio_StopMusic();
    stopallvoices();
    for (int32_t v = 0; v <= kMaxLevel; ++v)
        setmastervolume(v);
    Sfx_SetSubMix(0);
}

void Sfx_ResetForRestart() {
    // The voices must stop before Sfx_ResetRace, which clears the slots and with them the handles
    // needed to stop them.
    Sfx_SilenceAll();
    Sfx_ResetRace();
}

void Sfx_FadeInMusic() {
    setmastervolume(kMaxLevel);
    setstreamvolume(0);
    fadestreamvolume(kMusicFadeSteps, Sfx_gMusicVolume);
}

namespace {

constexpr int32_t kOrdinaryCars = 15;
constexpr const char *kEngineNames[kOrdinaryCars] = {"eng1", "eng2", "eng3", "eng1", "eng2", "eng3", "eng1", "eng2",
                                                     "eng3", "eng1", "eng2", "eng3", "eng1", "eng2", "eng3"};
constexpr const char *kVoiceNames[kOrdinaryCars] = {"voc1", "voc2", "voc3", "voc1", "voc2", "voc3", "voc1", "voc2",
                                                    "voc3", "voc1", "voc2", "voc3", "voc1", "voc2", "voc3"};

// The special vehicles' engine names, by car number.
const char *specialEngine(int32_t car) {
    // Tested before the range below, which would otherwise give car 43 the bus engine.
    if (car == 43)
        return "engtrk";
    if (car > 39)
        return "engbus";
    if (car == 18 || car == 29 || car == 36)
        return "engpol";
    if (car == 20 || car == 21 || car == 31 || car == 33 || car == 37)
        return "engvan";
    return "engtfc";
}

const char *engineName(int32_t carRow) {
    if (carRow >= 0 && carRow < kOrdinaryCars)
        return kEngineNames[carRow];
    return specialEngine(carRow);
}

// The languages' countdown and speech suffixes (Swedish speaks English).
constexpr const char *kLanguageSuffix[6] = {"eng", "ger", "frn", "spn", "itl", "eng"};
constexpr const char *kVoiceLetter[6] = {"", "g", "f", "s", "i", ""};

int32_t language() { return std::clamp(GameSetup_gData.language, 0, 5); }

void loadTrackBanks() {
    char name[32];
    std::snprintf(name, sizeof name, "Gen");
    Audio_LoadBank(name, kSfxGeneralBank);
    std::snprintf(name, sizeof name, "cnt%s", kLanguageSuffix[language()]);
    Audio_LoadBank(name, kSfxCountdownBank);
    std::snprintf(name, sizeof name, "spch%s", kLanguageSuffix[language()]);
    Audio_LoadBank(name, kSfxSpeechBank);
    std::snprintf(name, sizeof name, "tramb%02d", GameSetup_gData.track);
    Audio_LoadBank(name, kSfxAmbienceBank);
    Audio_LoadBank("rain", kSfxWeatherBank);
}

}  // namespace

void Sfx_EngineBankName(int32_t carRow, int32_t split, char (&name)[16]) {
    std::snprintf(name, sizeof name, "%s%s", split ? "s" : "", engineName(carRow));
}

void Sfx_OpponentBankName(int32_t carRow, char (&name)[16]) {
    std::snprintf(name, sizeof name, "o%s", engineName(carRow));
}

void Sfx_VoiceBankName(int32_t carRow, int32_t lang, char (&name)[16]) {
    name[0] = '\0';
    // Rows outside 0 to 14 leave the name empty, and Sfx_LoadRaceBanks then skips the load. Row 0
    // in language 1 gives voc1g.
    if (carRow >= 0 && carRow < kOrdinaryCars)
        std::snprintf(name, sizeof name, "%s%s", kVoiceNames[carRow], kVoiceLetter[std::clamp(lang, 0, 5)]);
}

void Sfx_LoadRaceBanks() {
    if (!Audio_gEffectsOn)
        return;
    // A slot this race loads nothing into must not name a bank another
    // slot's load took over.
    for (int32_t &handle : Sfx_gBankHandles)
        handle = kSndBadArgument;
    const bool split = splitScreen();
    const int32_t local = split ? 0 : std::clamp(GameSetup_gData.localPlayer, 0, kSetupPlayers - 1);
    const int32_t other = local == 0 ? 1 : 0;
    const int32_t carRow = GameSetup_gData.players[local].car;
    const int32_t otherRow = GameSetup_gData.players[other].car;
    char name[16];
    Sfx_EngineBankName(carRow, split, name);
    Audio_LoadBank(name, kSfxEngineBank);
    if (split)
        Sfx_EngineBankName(otherRow, 1, name);
    else
        Sfx_OpponentBankName(otherRow, name);
    Audio_LoadBank(name, kSfxOpponentBank);
    loadTrackBanks();
    Sfx_VoiceBankName(carRow, language(), name);
    if (name[0])
        Audio_LoadBank(name, kSfxVoiceBank);
    if (split) {
        Sfx_VoiceBankName(otherRow, language(), name);
        if (name[0])
            Audio_LoadBank(name, kSfxVoiceBank2);
    }
}

void Sfx_LoadFrontEndBank() { Audio_LoadBank("fesfx", kSfxEngineBank); }

void Sfx_StartEngines() {
    if (!Audio_gEffectsOn)
        return;
    const bool split = splitScreen();
    auto start = [](int32_t slot, int32_t bank, int32_t patch, int32_t pan) {
        // Started at volume 0: the loops run unheard until Sfx_PlaySlot, called with the same
        // patch, raises them.
        Sfx_gSlots[slot] = {Sfx_Play(Sfx_gBankHandles[bank], patch, pan, 0, kCentre), patch};
    };
    // A slot that already has a voice is skipped, so a repeated call does not start the engines
    // twice.
    if (Sfx_gSlots[0].voice < 0) {
        const int32_t pan = split ? (Audio_gSurround ? 0xC000 : 0) : (Audio_gSurround ? 0 : kCentre);
        start(0, kSfxEngineBank, 0, pan);
        start(2, kSfxEngineBank, 1, pan);
        start(10, kSfxGeneralBank, 0, pan);
    }
    if (split && Sfx_gSlots[1].voice < 0) {
        const int32_t pan = Audio_gSurround ? 0x3FFF : kMaxLevel;
        start(1, kSfxOpponentBank, 0, pan);
        start(3, kSfxOpponentBank, 1, pan);
        start(11, kSfxGeneralBank, 0, pan);
    }
}

void Sfx_InitSubMix() {
    setreverb(0, kMaxLevel, kSubMixType, -1, -1);
    setreverblevel(0, 0);
    Sfx_gSubMixOn = 0;
}

void Sfx_ResetRace() {
    ++Sfx_gRandomPos;
    Sfx_SeedRandom(static_cast<uint32_t>(GameSetup_gData.randomSeed));
    if (Audio_gEffectsOn) {
        // Sfx_StartEngines starts only where the voice is negative, so the slots are cleared
        // first. Voices still playing would be lost, not stopped.
        for (SfxSlot &s : Sfx_gSlots)
            s = {-1, -1};
        Sfx_StartEngines();
    }
    CarSnd_ResetCues(Front_gSettings.trackBestLap);
    Sfx_SetSubMix(0);
    Sfx_gMusicToggledOn = 1;
    Sfx_gEffectsToggledOn = 1;
}

void Sfx_EndRace() {
    // A short fade: a millisecond between steps instead of a busy wait.
    const bool fading = soundstarted() != 0;
    // With sound running, the 128 steps take at least about an eighth of a second; without it
    // there is no wait.
    for (int32_t v = kMaxLevel; v >= 0; --v) {
        setmastervolume(v);
        if (fading)
            threadsleep(1);
    }
    if (Audio_gEffectsOn) {
        // Voices stop before their banks close, and the banks close before the blocks are freed,
        // since bank records point into the loaded images.
        stopallvoices();
        closebank(-1);
        Audio_FreeBankBlocks();
    }
    for (SfxSlot &s : Sfx_gSlots)
        s = {-1, -1};
    Sfx_SetSubMix(0);
    Audio_StopMusic();
    setmastervolume(kMaxLevel);
    // Toggled off, the effects volume is 0; the saved one is put back so the setting outlives the
    // race.
    if (!Sfx_gEffectsToggledOn)
        Sfx_gEffectsVolume = Sfx_gSavedEffectsVolume;
    Sfx_gEffectsToggledOn = 1;
    Audio_gSoundOn = Audio_gSavedSoundOn;
}
