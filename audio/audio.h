// Public interface of the audio subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "adpcm.h"
#include "arrangement.h"
#include "carsnd.h"
#include "feaudio.h"
#include "framedec.h"
#include "gameaudio.h"
#include "mixer.h"
#include "pcmconv.h"
#include "sfx.h"
#include "sndbank.h"
#include "snddriver.h"
#include "streamplayer.h"
#include "voice.h"
