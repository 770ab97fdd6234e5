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
// Stereo output (else mono), set from the settings' output choice.
extern int32_t Audio_gStereo;
// Frees the blocks the game's bank slots were loaded into.
void Audio_FreeBankBlocks();
// The interactive-music flag and the two music bytes the pause menu restores.
extern int32_t Audio_gInteractiveMusic;
extern int32_t Audio_gSavedMusicLevel;
extern int32_t Audio_gSavedMusicSection;
void setarrangementlevel(int32_t value);
void setarrangementsection(int32_t section, int32_t mode);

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
// Plays an effect slot's sound; in split screen panned to the side of the
// view whose flags are given (0x20 the second view).
void Sfx_PlayForView(int32_t slot, int32_t patch, int32_t pitch, int32_t volume, int32_t pan, int32_t viewFlags);
// Fades the slot's voice out and frees the slot.
void Sfx_Stop(int32_t slot);
// A pan 0..127 and a front (above 0) or behind value as a surround position
// when surround output is on, else the pan.
int32_t Sfx_SurroundPan(int32_t pan, int32_t front);
void Sfx_ToggleMusic();
void Sfx_ToggleEffects();
// Front-end sounds: a menu effect of the front-end bank (patch) at a
// volume 0..127, and the per-frame service of the spoken clips and music.
void Sfx_PlayMenu(int32_t patch, int32_t volume);
void Sfx_LoadFrontEndBank();
// The front end's spoken clips: the archive of a language 0..5, and the
// service every front-end loop calls once a pass. The service runs the
// polled tasks, which the front end's waits rely on.
void Feaudio_OpenArchive(int32_t language);
void Feaudio_CloseArchive();
void Feaudio_Service();
// A one-shot effect of the race's effect bank (slot -1), quieter with the
// distance; in split screen the place's first word (-1.0 or +1.0) pans it.
void Sfx_PlayImpact(int32_t slot, int32_t patch, int32_t flags, int32_t distance, const int32_t *place);
void CarSnd_Reset();
void CarSnd_Update();
