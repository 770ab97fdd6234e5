// The front end's modal boxes, drawn over whatever screen is showing: the
// dialog panel, timed message boxes, the wait box around connection
// attempts, the yes/no question, the two text-entry boxes and the list
// picker that slides in from the right edge. Every box saves the canvas
// before it draws and puts it back when it closes, so the screen underneath
// needs no redraw; each box runs its own loop and returns when answered.
//
// Main thread only.
#pragma once

#include <cstdint>

struct WIND;

// How long a message box waits for a key, in ticks; 350 after every
// Dialog_InitTimeout.
extern int32_t Dialog_gTimeout;
// The tick counter when the wait box opened.
extern uint32_t Dialog_gWaitStart;
// The keys that answer yes, by language: capital and small letter.
extern const char Dialog_gYesLetters[6][2];

inline constexpr int32_t kDialogTimeout = 350;
// The text-entry working copy holds at most this many characters.
inline constexpr int32_t kDialogTextRoom = 49;

// Text-entry modes: name characters, or file-name characters.
inline constexpr int32_t kDialogNameMode = 1;
inline constexpr int32_t kDialogFileMode = 2;

void Dialog_InitTimeout();
// Draws the panel with n lines into the canvas: the first in the bar at
// the top, the others below; the y of the second line.
int32_t Dialog_DrawPanel(int32_t count, const char *const *lines);
// The text in a panel until a key or Dialog_gTimeout ticks (twice that for
// the music message 780).
void Dialog_MessageBox(int32_t text);
// The message's panel drawn into the frame under way, nothing more.
void Dialog_DrawMessage(int32_t text);
// The panel with two texts while a connection is tried; the saved screen
// goes to Dialog_CloseWaitBox, which keeps the box up at least 150 ticks and,
// when failed is nonzero, shows message 771.
WIND *Dialog_OpenWaitBox(int32_t first, int32_t second);
void Dialog_CloseWaitBox(WIND *saved, int32_t failed);
// The texts with Yes and No below them; 1 yes, 0 no.
int32_t Dialog_AskYesNo(int32_t count, const int32_t *texts);
int32_t Dialog_AskYesNo(int32_t text);
// Edits the buffer (at least max + 1 bytes, max below 50) under the prompt;
// 1 when confirmed with a non-empty text (the buffer then holds it), else 0.
int32_t Dialog_EnterText(char *buffer, int32_t prompt, int32_t max, int32_t mode);
// The record-holder's name (max below 50): 1 confirmed, 0 cancelled; a
// blank name becomes default name 1.
int32_t Dialog_EnterName(char *buffer, const char *prompt, int32_t max);
// Asks player 1's name into the settings; 1 when it was set.
int32_t Dialog_EnterPlayerName();
// An empty or blank name (of at least 9 bytes) becomes default name 1.
void Dialog_FixName(char *name);
int32_t Dialog_IsDefaultName(const char *name);
int32_t Dialog_IsNameChar(int32_t key);
// A string of the null-ended list chosen in the sliding picker (style 0
// "bsld", 1 "memc"); -1 when cancelled or none is chosen.
int32_t Dialog_PickFromList(const char *const *list, int32_t style);
