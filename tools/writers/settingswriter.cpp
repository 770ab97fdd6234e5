// Writer of the settings file "config.dat".
#include "settingswriter.h"

#include <filesystem>
#include <fstream>

#include "frontend/frontend.h"

namespace writers {

bool writeDemoSettings(const std::string &root) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(root) / "fedata/pc/config";
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    // Must run before the write below, because the file is a raw byte image of the global
    // Front_gSettings.
    Front_DefaultSettings();
    std::ofstream out(folder / "config.dat", std::ios::binary);
    out.write(reinterpret_cast<const char *>(&Front_gSettings), sizeof Front_gSettings);
    // Flushing first lets a late write error show in the result.
    return static_cast<bool>(out.flush());
}

}  // namespace writers
