// seeds: fedata/pc/config/hudcon.dat
// "hudcon.dat": any file gives the HUD's switches (the camera among 1..3),
// taken from it only when it is 152 bytes long, and the file saved again is
// 152 bytes without the car reference. Each input is tried as it is and
// cut or filled to the one size that is read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "fuzzsupport.h"

namespace {

void tryFile(const std::vector<uint8_t> &bytes) {
    const std::string path = fuzz::writeinput("hudcon.dat", bytes.data(), bytes.size());
    DashHud_gState = DashHudState{};
    DashHud_gState.neighbourCar = 7;
    DashHud_LoadConfig();
    const DashHudState &s = DashHud_gState;
    if (s.savedCamera < 1 || s.savedCamera > 3)
        std::abort();
    const bool taken = bytes.size() == size_t(kHudConfigBytes);
    const int32_t mirror = taken ? loadles32(bytes.data() + 4 * 32) : 1;
    const int32_t panel = taken ? loadles32(bytes.data() + 4 * 15) : 1;
    if (s.mirrorOn != mirror || s.panelOn[0] != panel || s.neighbourCar != 0)
        std::abort();
    DashHud_SaveConfig();
    uint8_t saved[kHudConfigBytes + 1];
    if (!loadfileto(path.c_str(), saved, sizeof saved) || filesize(path.c_str()) != kHudConfigBytes ||
        loadles32(saved + 4 * 6) != 0)
        std::abort();
    DashHud_FreeArt();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::startmemory();
    static const bool ready = [] {
        std::string lines;
        for (int i = 0; i < 26; ++i)
            lines += "00=" + std::string(i == 25 || i == 14 ? fuzz::tempfolder() + "/" : "") + "\n";
        InstallText_Parse(lines.data(), static_cast<int32_t>(lines.size()));
        return true;
    }();
    if (!ready || size > 4096)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    tryFile(bytes);
    bytes.resize(kHudConfigBytes);
    tryFile(bytes);
    return 0;
}
