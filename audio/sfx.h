// The game's sound control in the race and the front end's short effects:
// the 24 effect slots (one library voice each), pans for mirrored, mono and
// surround output, impacts and scrapes, weather, the engines' start, and the
// race's volume switches. Volumes are 0..127, pans 0 (left) .. 127 (right),
// pitches (bends) 0..127 with 64 neutral. Main thread only.
#pragma once

#include <array>
#include <cstdint>

// The shared random byte sequence: the front end and the sound code take
// the byte at Sfx_gRandomPos and advance it (main thread).
extern const std::array<uint8_t, 256> Sfx_gRandomBytes;
extern uint8_t Sfx_gRandomPos;

// The byte at Sfx_gRandomPos; the position advances (wrapping).
uint8_t Sfx_NextRandomByte();

// The sounds' random values: a generator of their own, seeded from the
// race's seed at every race start, so that whether sound plays never moves
// the race's shared sequence.
uint32_t Sfx_Random();
void Sfx_SeedRandom(uint32_t seed);

// Volumes shared with the front end's settings. The effects volume is 0
// while effects are toggled off; the saved copy restores it.
extern int32_t Sfx_gMusicVolume;
extern int32_t Sfx_gRaceMusicVolume;
extern int32_t Sfx_gEffectsVolume;
extern int32_t Sfx_gSavedEffectsVolume;
extern int32_t Sfx_gEffectsToggledOn;
extern int32_t Sfx_gMusicToggledOn;
// Effect voices started and not yet replaced or stopped.
extern int32_t Sfx_gVoicesStarted;
// The reverb sub-mix is on (the player's car under cover).
extern int32_t Sfx_gSubMixOn;

inline constexpr int32_t kSfxSlots = 24;
struct SfxSlot {
    int32_t voice;  // -1 free
    int32_t patch;  // -1 none
};
extern SfxSlot Sfx_gSlots[kSfxSlots];
// The pitch byte a scrape slot took when it started its patch.
extern uint8_t Sfx_gScrapePitch[kSfxSlots];
// The last hit patch (Sfx_HitPatch avoids repeating it).
extern int32_t Sfx_gLastHitPatch;

// Surround positions of the split-screen sides.
inline constexpr int32_t kSurroundLeft = 0xC002;
inline constexpr int32_t kSurroundRight = 0x3FFE;
inline constexpr int32_t kSurroundSecondPlayer = 0xA3E2;

// Plays a patch of a bank (a handle of Sfx_gBankHandles): the voice handle,
// or a negative status.
int32_t Sfx_Play(int32_t bank, int32_t patch, int32_t pan, int32_t volume, int32_t bend);
void Sfx_PlayMenu(int32_t patch, int32_t volume);
// The bank a slot plays a patch from.
int32_t Sfx_SlotBank(int32_t slot, int32_t patch);
void Sfx_PlaySlot(int32_t slot, int32_t patch, int32_t pitch, int32_t volume, int32_t pan);
// In split screen panned to the side of the view whose flags are given
// (32: the left view, played in the slot 7 above).
void Sfx_PlayForView(int32_t slot, int32_t patch, int32_t pitch, int32_t volume, int32_t pan, int32_t viewFlags);
// Fades the slot's voice out and frees the slot.
void Sfx_Stop(int32_t slot);
// A pan 0..127 and a front (above 0) or behind value as a surround position
// when surround output is on, else the pan.
int32_t Sfx_SurroundPan(int32_t pan, int32_t front);
// The patch of a hit at strength u 0..127 between surface kinds a and b
// (random bits drawn as needed), remembered as the last one unless 2.
int32_t Sfx_HitPatch(int32_t u, int32_t a, int32_t b);
int32_t Sfx_ScrapePatch(int32_t a, int32_t b);
// An impact (slot below 0) or a looped scrape in the slot; speed 16.16,
// squared distance in whole units, direction x 16.16.
void Sfx_PlayImpact(int32_t slot, int32_t a, int32_t b, int32_t speed, int32_t squaredDistance, int32_t directionX,
                    int32_t directionZ);
// A weather sound for the view; a patch below 0 picks one at random.
void Sfx_PlayWeather(int32_t view, int32_t patch);
void Sfx_ToggleEffects();
void Sfx_ToggleMusic();
void Sfx_StopLoopSlots();
void Sfx_MuteAll();
void Sfx_RestoreVolume();
void Sfx_SilenceAll();
void Sfx_ResetForRestart();
void Sfx_FadeInMusic();
void Sfx_LoadRaceBanks();
void Sfx_LoadFrontEndBank();
// The bank names of the race's slots 0, 1, 6 and 7 for a car row (empty
// when the slot loads none).
void Sfx_EngineBankName(int32_t carRow, int32_t split, char (&name)[16]);
void Sfx_OpponentBankName(int32_t carRow, char (&name)[16]);
void Sfx_VoiceBankName(int32_t carRow, int32_t language, char (&name)[16]);
void Sfx_StartEngines();
void Sfx_InitSubMix();
void Sfx_SetSubMix(int32_t on);
void Sfx_ResetRace();
void Sfx_EndRace();
