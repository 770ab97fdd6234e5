// The main menu with its idle attract movies and quick settings, the
// option-list screen of the race, track, car and opponent menus, the audio
// options, the force-feedback slider, the credits, and the animated
// background every front-end screen draws. Main thread.
#pragma once

#include <cstdint>

struct FeMenu;
struct ShapeHeader;

// Screen handlers.
intptr_t Mainmenu_MainMenu(FeMenu *menu);
intptr_t Mainmenu_OptionScreen(FeMenu *menu);
intptr_t Mainmenu_AudioOptions(FeMenu *menu);
intptr_t Mainmenu_DeviceOptions(FeMenu *menu);
intptr_t Mainmenu_Credits(FeMenu *menu);

// One step of the animated background: 1 when a step was drawn (or the
// display level draws none), else 0; force draws at once.
int32_t Mainmenu_AnimateBackground(FeMenu *menu, int32_t force);
// 1 when the data set holds the track of trackSlot.
int32_t Mainmenu_TrackHasData(int32_t trackSlot);
// The track item moved on left (key 0x4B00) or right over the slots whose
// track the data set does not hold.
void Mainmenu_FitTrackToData(int32_t key);
// In a tournament: trackSlot moved left (key 0x4B00) or right over the
// tracks already raced, wrapping within 0..6.
void Mainmenu_FitTrackToTournament(int32_t key);
// 1 when a running tournament has raced the track 0..7.
int32_t Mainmenu_TrackDone(int32_t track);
// The main menu's selected item (its icon pulses).
int32_t Mainmenu_SelectedItem();
// The option screen's flag that shows the hidden per-player option items.
extern int32_t Mainmenu_gShowHiddenItem;
// The title of a screen's panel (every screen but the main menu): a text
// id, -1 when the panel carries its own heading; drawn over the panel, at
// the panel's x offset dx while it slides.
int32_t Mainmenu_PanelTitle(const FeMenu *menu);
void Mainmenu_DrawPanelTitle(const FeMenu *menu);
void Mainmenu_DrawPanelTitleAt(const FeMenu *menu, int32_t dx);
// The picture drawn over a screen's panel (null: none).
const ShapeHeader *Mainmenu_OverlayPicture();
// The start of a run of the menus, and the end (the shapes they hold).
void Mainmenu_StartAnew();
void Mainmenu_FreeShapes();
