// Public interface of the core subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "archive.h"
#include "cpu.h"
#include "crc.h"
#include "debug.h"
#include "decomp.h"
#include "fixmath.h"
#include "memcopy.h"
#include "core/memory.h"
#include "rand.h"
#include "thread.h"
#include "lockedlist.h"
#include "byteorder.h"
#include "timer.h"
#include "tasks.h"
#include "worker.h"
#include "raster.h"
#include "dispobj.h"
#include "winthread.h"
#include "keyboard.h"
