// Bodies of front-end callees whose modules are not built yet: each does
// nothing and goes when its module lands.
#include "unbuilt.h"

int32_t Mainmenu_gShowHiddenItem;

int32_t Stattool_BestLapTime(int32_t) { return 0; }
void Dialog_MessageBox(int32_t) {}
void Menu_RefreshItems() {}
int32_t Mainmenu_SelectedItem() { return 0; }
