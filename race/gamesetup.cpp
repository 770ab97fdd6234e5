// The race set-up record.
#include "gamesetup.h"

GameSetupData GameSetup_gData;
