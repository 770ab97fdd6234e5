// Process entry: the platform start-up, then game main, which ends the
// process itself.
#include "platform/platform.h"
#include "race/race.h"

int main() {
    startPlatform();
    Trvx_Main();
}
