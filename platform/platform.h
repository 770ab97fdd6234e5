// Public interface of the platform subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "startup.h"
#include "inputobj.h"
#include "osfile.h"
#include "userpath.h"
#include "records.h"
#include "sounddev.h"
#include "sockets.h"
#include "gamewindow.h"
#include "osthread.h"
#include "ticktimer.h"
#include "rast.h"
