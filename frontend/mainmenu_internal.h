// Test-only pieces of the main menu and its screens.
#pragma once

#include <cstdint>

// A slider position 0..140 of a volume 0..127 and back (at most 127).
int32_t Mainmenu_SliderPosition(int32_t volume);
int32_t Mainmenu_SliderVolume(int32_t position);
// The audio sliders' step: 8 down (not below 0) or up (at most 139).
int32_t Mainmenu_StepAudioSlider(int32_t position, int32_t direction);
// The force-feedback slider's step of 14 within 0..140, and its gain.
int32_t Mainmenu_StepGainSlider(int32_t position, int32_t direction);
int32_t Mainmenu_GainOf(int32_t position);

// Adds idle ticks to the main menu's count; past 3200 (and not remote) the
// count restarts and the name of the attract movie to play is returned,
// else null.
const char *Mainmenu_IdleTicks(uint32_t ticks);
extern int32_t Mainmenu_gIdleTicks;
extern int32_t Mainmenu_gAttractIndex;

// One quick-setting step of a main-menu item by Left (-1) or Right (+1).
void Mainmenu_QuickChange(int32_t item, int32_t direction);

// The animated background's gauges.
struct MainmenuGauge {
    int32_t level, step, x, y, picture;
};
inline constexpr int32_t kMainmenuGauges = 4;
extern MainmenuGauge Mainmenu_gGauges[kMainmenuGauges];
void Mainmenu_UpdateGauges();
// The picture tag a gauge draws.
const char *Mainmenu_GaugeTag(int32_t gauge);
