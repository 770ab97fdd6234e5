// What the race and the front end call of audio modules that are not built
// yet. Each declaration moves to its module's header when the module lands;
// until then unbuilt.cpp gives it a body that does nothing.
#pragma once

#include <cstdint>

// Music and the sound start-up.
void Audio_InitSound();
void Audio_ShutdownSound();
void Audio_OpenFrontEndMusicStream();
void Audio_OpenMusicStream(int32_t kilobytes);
void Audio_CloseMusicStream();
void Audio_StartRaceMusic(int32_t track, int32_t volume);
void Audio_StopMusic();
void Audio_DeleteTempMusic();
// When 1, music pieces 0..8 take their second set of names.
extern int32_t Audio_gAltMusicSet;
// Surround output: the countdown plays with pan 0.
extern int32_t Audio_gSurround;
// The interactive-music flag and the two music bytes the pause menu restores.
extern int32_t Audio_gInteractiveMusic;
extern int32_t Audio_gSavedMusicLevel;
extern int32_t Audio_gSavedMusicSection;

// Race sounds. Volumes are 0..127.
extern int32_t Sfx_gMusicVolume;
extern int32_t Sfx_gRaceMusicVolume;
extern int32_t Sfx_gEffectsVolume;
extern int32_t Sfx_gSavedEffectsVolume;
// The nine bank slots' handles; slot 3 is the countdown bank.
inline constexpr int32_t kSfxBankSlots = 9;
inline constexpr int32_t kSfxCountdownBank = 3;
extern int32_t Sfx_gBankHandles[kSfxBankSlots];
// The voice handle, or a negative status.
int32_t Sfx_Play(int32_t bank, int32_t patch, int32_t pan, int32_t volume, int32_t extra);
void Sfx_LoadRaceBanks();
void Sfx_ResetRace();
void Sfx_EndRace();
void Sfx_MuteAll();
void Sfx_RestoreVolume();
void Sfx_SilenceAll();
void Sfx_ResetForRestart();
void Sfx_StopLoopSlots();
void Sfx_ToggleMusic();
void Sfx_ToggleEffects();
void CarSnd_Reset();
void CarSnd_Update();
