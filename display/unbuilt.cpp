// Bodies of display callees whose modules are not built yet: each does
// nothing (nothing is drawn) and goes when its module lands.
#include "unbuilt.h"

