// The "install.win" line table: the language, the remote start flag and the
// data folders, one value per line after a three-character label.
#pragma once

#include <cstdint>

inline constexpr int32_t kInstallTextLines = 40;

// Lines used by the game.
inline constexpr int32_t kInstallLanguage = 0;
inline constexpr int32_t kInstallRemote = 1;
inline constexpr int32_t kInstallRaceArtFolder = 13;
inline constexpr int32_t kInstallHudFolder = 14;
inline constexpr int32_t kInstallScreensFolder = 20;
inline constexpr int32_t kInstallFontFolder = 21;
inline constexpr int32_t kInstallTextFolder = 22;
inline constexpr int32_t kInstallSaveFolder = 23;
inline constexpr int32_t kInstallRecordsFolder = 24;
inline constexpr int32_t kInstallSettingsFolder = 25;
inline constexpr int32_t kInstallCarPictureFolder = 27;
inline constexpr int32_t kInstallMovieFolder = 29;
inline constexpr int32_t kInstallHistoryFolder = 30;

// The value of each line in file order; null for a line the file lacks.
// Written only by InstallText_Load and InstallText_Free (main thread).
extern char *InstallText_gLine[kInstallTextLines];

// Loads "install.win" from the working folder; 1 when it was read, 0 when it
// is missing (every line is then null).
int32_t InstallText_Load();
// Fills the table from a copy of the size bytes of text (a previous table
// is freed first).
void InstallText_Parse(const char *text, int32_t size);
void InstallText_Free();
// The line's value, or "" when the line is missing: the folder lines name
// the working folder then.
const char *InstallText_Line(int32_t line);
