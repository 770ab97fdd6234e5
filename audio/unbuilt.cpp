// Bodies of audio callees whose modules are not built yet: each does nothing
// (no sound plays) and goes when its module lands.
#include "unbuilt.h"

void Feaudio_Service() {}
