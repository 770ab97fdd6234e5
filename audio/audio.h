// Public interface of the audio subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "audio/sndbank.h"
#include "audio/snddriver.h"
#include "audio/voice.h"
