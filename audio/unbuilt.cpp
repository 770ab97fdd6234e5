// Bodies of audio callees whose modules are not built yet: each does nothing
// (no sound plays) and goes when its module lands.
#include "unbuilt.h"

#include "core/core.h"

int32_t Audio_gAltMusicSet;
int32_t Audio_gSurround;
int32_t Audio_gStereo = 1;
int32_t Audio_gInteractiveMusic;
int32_t Audio_gSavedMusicLevel;
int32_t Audio_gSavedMusicSection;
int32_t Sfx_gMusicVolume;
int32_t Sfx_gRaceMusicVolume;
int32_t Sfx_gEffectsVolume;
int32_t Sfx_gSavedEffectsVolume;
int32_t Sfx_gBankHandles[kSfxBankSlots];

void Audio_InitSound() {}
void Audio_ShutdownSound() {}
void Audio_OpenFrontEndMusicStream() {}
void Audio_OpenMusicStream(int32_t) {}
void Audio_CloseMusicStream() {}
void Audio_StartRaceMusic(int32_t, int32_t) {}
void Audio_StopMusic() {}
void Audio_DeleteTempMusic() {}
void setarrangementlevel(int32_t) {}
void setarrangementsection(int32_t, int32_t) {}
int32_t Sfx_Play(int32_t, int32_t, int32_t, int32_t, int32_t) { return -1; }
void Sfx_LoadRaceBanks() {}
void Sfx_ResetRace() {}
void Sfx_EndRace() {}
void Sfx_MuteAll() {}
void Sfx_RestoreVolume() {}
void Sfx_SilenceAll() {}
void Sfx_ResetForRestart() {}
void Sfx_StopLoopSlots() {}
void Sfx_PlayForView(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void Sfx_Stop(int32_t) {}
int32_t Sfx_SurroundPan(int32_t pan, int32_t) { return pan; }
void Sfx_ToggleMusic() {}
void Sfx_ToggleEffects() {}
void Sfx_PlayMenu(int32_t, int32_t) {}
void Sfx_PlayImpact(int32_t, int32_t, int32_t, int32_t, const int32_t *) {}
void Sfx_LoadFrontEndBank() {}
void Audio_FreeBankBlocks() {}
void Feaudio_OpenArchive(int32_t) {}
void Feaudio_CloseArchive() {}
void Feaudio_Service() { polltasks(0); }
void CarSnd_Reset() {}
void CarSnd_Update() {}
