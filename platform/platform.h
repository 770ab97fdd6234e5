// Public interface of the platform subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "gamewindow.h"
#include "inputobj.h"
#include "osfile.h"
#include "osthread.h"
#include "rast.h"
#include "records.h"
#include "sockets.h"
#include "sounddev.h"
#include "startup.h"
#include "ticktimer.h"
#include "userpath.h"
