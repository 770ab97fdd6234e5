// The front end's control bindings: making and naming them, capturing a
// key, button or axis into a key item, removing duplicates, the analog
// flags, joystick calibration and the two-player key screen.
#pragma once

#include <cstdint>

#include "core/core.h"

struct FeMenu;
struct FeMenuItem;

// Front-end binding kinds (the low byte).
inline constexpr uint32_t kBindingAnalog = 1;
inline constexpr uint32_t kBindingButton = 2;
inline constexpr uint32_t kBindingKeyboard = 4;

// value x 256 + kind (the kind as a signed byte).
ControlBinding Controls_MakeBinding(int32_t kind, int32_t value);
// The kind byte of a binding.
uint32_t Controls_LowByte(ControlBinding binding);
// Recomputes the six analog flags of the settings from the steering,
// throttle and brake bindings.
void Controls_RefreshAnalogFlags();
// Clears every slot of the current binding set that the new binding
// duplicates (0 does nothing).
void Controls_RemoveDuplicate(ControlBinding binding);
// The capture of a key item's binding (actions 12 and 13); returns when a
// binding was made or Escape restored the old one.
void Controls_CaptureBinding(FeMenu *menu, const FeMenuItem *item);
// The binding name(s) of a key item drawn after its label at x.
void Controls_DrawBinding(const FeMenuItem *item, int32_t x, int32_t highlighted);
// 0 from the main menu's entry until the background has been drawn once;
// then 1 while a menu key is held or a click is counted.
int32_t Controls_AnyInput();
// Cleared by the main menu's entry, set by a drawn background step.
extern int32_t Controls_gBackgroundDrawn;

// Screen handlers.
intptr_t Controls_Calibrate(FeMenu *menu);
intptr_t Controls_KeyScreen(FeMenu *menu);
