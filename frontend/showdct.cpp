// The movie player.
#include "showdct.h"

int32_t SHOWDCT(const char *, int32_t) { return 0; }
