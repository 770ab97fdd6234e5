// Writer of the settings file "config.dat": the front end's default
// settings as the game would save them.
#pragma once

#include <string>

namespace writers {

// Writes root/fedata/pc/config/config.dat with the default settings (the
// per-user path map sends the game's own copy into the per-user folder).
bool writeDemoSettings(const std::string &root);

}  // namespace writers
