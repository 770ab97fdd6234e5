// Public interface of the frontend subsystem: what the other subsystems may use.
// Each module's own header is included here as the module is built.
#pragma once

#include "controls.h"
#include "dct.h"
#include "dialog.h"
#include "fefont.h"
#include "fekeys.h"
#include "fescreen.h"
#include "feshape.h"
#include "front.h"
#include "installtext.h"
#include "language.h"
#include "mainmenu.h"
#include "menu.h"
#include "mouse.h"
#include "showdct.h"
#include "stattool.h"
#include "texttable.h"
#include "unbuilt.h"
