// What the race and the front end call of audio modules that are not built
// yet. Each declaration moves to its module's header when the module lands;
// until then unbuilt.cpp gives it a body that does nothing.
#pragma once

// The per-frame service of the front end's spoken clips.
void Feaudio_Service();
