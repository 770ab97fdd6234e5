// Bodies of front-end callees whose modules are not built yet: each does
// nothing (or runs the generic screen) and goes when its module lands.
#include "unbuilt.h"

#include "core/core.h"
#include "dialog.h"
#include "front.h"
#include "menu.h"
#include "stattool.h"

intptr_t netmenu_netmenu(FeMenu *) { return kMenuBack; }
void Phonebook_Choose(int32_t) {}
