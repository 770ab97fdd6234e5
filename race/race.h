// Public interface of the race subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "bworld.h"
#include "canim.h"
#include "cars.h"
#include "collide.h"
#include "gamesetup.h"
#include "input.h"
#include "ffb.h"
#include "minfront.h"
#include "newton.h"
#include "physics.h"
#include "props.h"
#include "replay.h"
#include "schedule.h"
#include "sim.h"
#include "simhash.h"
#include "simqueue.h"
#include "ai.h"
#include "standings.h"
#include "trvx.h"
