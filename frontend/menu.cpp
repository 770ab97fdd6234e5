// The menu engine's state the front-end services share.
#include "menu.h"

ShapeFile *Menu_gBackground;
int16_t Menu_gRememberedSelection;
