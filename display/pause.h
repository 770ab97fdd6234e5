// The in-race pause screen drawn over the frozen race picture: the panel,
// the rows cut from the pause art, the volume bars, the confirmation page
// and, in a linked game, the frame of the player list. The pause menu's
// state belongs to the race; this draws what it says. Main thread.
#pragma once

#include <cstdint>

struct TextureRecord;

// The pause art "paz<language>" of the race art, loaded into the swap page.
void Pause_LoadArt();
// The pause art's texture record.
const TextureRecord *Pause_Art();
// The whole pause screen, once per paused frame.
void Pause_DrawOverlay();
// The main page's panel: backdrop, header, slider frames and volume bars.
void Pause_DrawMainPanel();
// The clip window and the dark translucent quad over the panel's area.
void Pause_DrawBackdrop();
