// The player's saved files: copies of the last race's replay ("replay.rpy")
// and saved tournaments, each "<name>.rpy" or "<name>.tou" in the save
// folder. The files screen lists, loads, saves and deletes them; the
// post-race screens offer the same save-replay dialog.
//
// A typed name never leaves the save folder and is never cut: a name with a
// separator, a dot or a character the file-name box refuses is not used, and
// a found file whose name is longer than kFilesNameMax is not listed (a cut
// name would load or delete another file). Every file is written under a
// temporary name and renamed over the old one, so a failed write keeps it.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include "stattool.h"

struct FeMenu;
struct FeSettings;

inline constexpr int32_t kFilesSlots = 250;
// Characters of a saved file's name before its extension.
inline constexpr int32_t kFilesNameMax = 16;
inline constexpr int32_t kTournamentFileSize = kStatTournamentBytes;
inline constexpr int32_t kTournamentSettingsOffset = 4;
inline constexpr int32_t kTournamentPointsOffset = 688;
inline constexpr int32_t kTournamentTracksDoneOffset = 704;
inline constexpr int32_t kTournamentTrackBitsOffset = 708;
inline constexpr int32_t kTournamentRacers = 8;

// The files screen's items.
inline constexpr int32_t kFilesSaveTournament = 0;
inline constexpr int32_t kFilesLoadTournament = 1;
inline constexpr int32_t kFilesDeleteTournament = 2;
inline constexpr int32_t kFilesSaveReplay = 3;
inline constexpr int32_t kFilesLoadReplay = 4;
inline constexpr int32_t kFilesDeleteReplay = 5;
inline constexpr int32_t kFilesBack = 6;

// The names of a listing and the null-ended list of them the picker shows.
struct FilesList {
    char names[kFilesSlots][kFilesNameMax + 1];
    const char *list[kFilesSlots + 1];
};

// 1 when the name may name a saved file: 1..kFilesNameMax characters, none
// of them a separator, a dot, a blank or another character the file-name
// box refuses.
int32_t Files_IsSafeName(const char *name);
// "<save folder><name><extension>" into out; 0 (out empty) for an unsafe
// name or one that does not fit.
int32_t Files_SavePath(char *out, size_t size, const char *name, const char *extension);
// Fills slots with the stems of the save folder's entries that match the
// pattern ("*.rpy"): the first 250 found, listed by name regardless of
// case; with a first text, entry 0 is that text. The number of entries.
int32_t Files_List(const char *pattern, FilesList *slots, const char *firstText);
// Writes size bytes as the file through a temporary name renamed over it;
// 1 when every byte was written, else 0 and the old file is unchanged.
int32_t Files_SaveWhole(const char *path, const void *data, int32_t size);

// The save-replay dialog: asks a name and saves a copy of "replay.rpy".
void Replay_SaveDialog();
// Copies "replay.rpy" as the saved replay of the name; 1 when saved (the
// message says which).
int32_t Replay_SaveCopy(const char *name);
// Makes the saved replay of the name the last replay and asks the race to
// play it (an empty name plays "replay.rpy" itself); 1 when it will.
int32_t Replay_UseFile(const char *name);

// "" when the bytes are a tournament file the game can resume, else what
// is wrong with them.
const char *Tournament_CheckImage(const uint8_t *bytes, int32_t size);
// Saves the running tournament with the current settings; 1 when saved.
int32_t Tournament_Save(const char *name);
// Resumes the saved tournament of the name; 1 when loaded.
int32_t Tournament_Load(const char *name);
// The same from a file's bytes, without a message: a refused file clears
// the running tournament.
int32_t Tournament_Resume(const uint8_t *bytes, int32_t size);
// The fields a resumed tournament takes from its saved settings.
void Tournament_ApplySettings(FeSettings *settings, const FeSettings *saved);

// Handler slot 9.
intptr_t Replay_FilesScreen(FeMenu *menu);
