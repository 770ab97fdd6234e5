// The game's use of the sound library: start and shutdown, the nine bank
// slots of the game, the music of the menus and the race (plain ".asf"
// streams or ".map" arrangements over ".mus" streams) and the local copy of
// the race's music. Everything here runs on the main thread.
#pragma once

#include <cstdint>

struct CdStream;

// Sound switches (main thread). Sound on covers music and streams.
extern int32_t Audio_gSoundOn;
extern int32_t Audio_gEffectsOn;
extern int32_t Audio_gSavedSoundOn;  // restored by Sfx_EndRace
// Set when the playing music's index is not 0: the race cues steer the
// arrangement only then.
extern int32_t Audio_gMusicOn;
extern int32_t Audio_gPlainStream;  // 1 while the music is a plain stream
// When 1, music pieces 0..8 take their second set of names (flipped by game
// main after every race).
extern int32_t Audio_gAltMusicSet;
// Surround output (pans become 16-bit positions) and stereo output (mono
// plays every pan at 64).
extern int32_t Audio_gSurround;
extern int32_t Audio_gStereo;
// The interactive-music setting, copied from the settings when music starts.
extern int32_t Audio_gInteractiveMusic;
// The music section and level the race cues sent last (the pause menu
// restores them when it restarts the music).
extern int32_t Audio_gSavedMusicLevel;
extern int32_t Audio_gSavedMusicSection;
// The music CD stream, null while closed.
extern CdStream *Audio_gMusicStream;

// The game's bank slots: the handle each effect passes to the library as
// its bank (0..8 until a bank is loaded, then the library's bank slot or the
// status it answered) and the block holding the bank.
inline constexpr int32_t kSfxBankSlots = 9;
inline constexpr int32_t kSfxEngineBank = 0;
inline constexpr int32_t kSfxOpponentBank = 1;
inline constexpr int32_t kSfxGeneralBank = 2;
inline constexpr int32_t kSfxCountdownBank = 3;
inline constexpr int32_t kSfxSpeechBank = 4;
inline constexpr int32_t kSfxAmbienceBank = 5;
inline constexpr int32_t kSfxVoiceBank = 6;
inline constexpr int32_t kSfxVoiceBank2 = 7;
inline constexpr int32_t kSfxWeatherBank = 8;
extern int32_t Sfx_gBankHandles[kSfxBankSlots];
extern void *Sfx_gBankBlocks[kSfxBankSlots];

// The music pieces' file stems, index 0..19 (18 alternates "show"/"show2").
inline constexpr int32_t kMusicPieces = 20;
const char *Audio_MusicName(int32_t index);

void Audio_InitSound();
// Restarts the library with other output options (the audio options screen).
void Audio_RestartSound(int32_t sampleWidthOption, int32_t channelOption);
// The output format word of the two options, 0 for values the menus do not
// offer.
int32_t Audio_OutputFormat(int32_t sampleWidthOption, int32_t channelOption);
// 0, or the library's shutdown code (-10 when not started).
int32_t Audio_ShutdownSound();

// Loads "<name>.bnk" from the sound folder into the game's bank slot.
void Audio_LoadBank(const char *name, int32_t slot);
void Audio_CloseAllBanks();
void Audio_FreeBankBlocks();

void Audio_OpenMusicStream(int32_t kilobytes);
void Audio_OpenFrontEndMusicStream();
void Audio_CloseMusicStream();
void Audio_PlayMusicStream(int32_t index, int32_t volume);
void Audio_StartRaceMusic(int32_t track, int32_t volume);
void Audio_StartFrontEndMusic(int32_t index, int32_t volume);
int32_t Audio_PickMusicTrack(int32_t track);
void Audio_StopMusic();
void Audio_StopMusicNow();
// The race's ".mus" copied to "temp.mus" in the temporary folder (race
// loading, interactive music only): 1 when copied.
int32_t Audio_CopyMusicToTemp(int32_t track);
int32_t Audio_CreateTempMusic();  // 1 when the file was made at its size
void Audio_DeleteTempMusic();
