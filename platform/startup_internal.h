// Internals of the platform start-up that its tests reach.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

// Stores the SDL index of the first joystick named like the "SynPS/2"
// touchpad in Platform_gExcludedJoystick (left as it is when there is none).
void findExcludedJoystick();

// The application-data folder: "AppData" when set and not empty, else
// $XDG_DATA_HOME, else $HOME/.local/share; empty when none can be found.
std::string appDataFolder();

// Reads configuration lines from an open file into the Config_g variables;
// returns the multisample count the file asks for (0 when none or invalid).
int32_t parseConfigFile(std::FILE *file);

// The OpenGL attributes to set for a multisample count (none for 0).
std::vector<std::pair<SDL_GLattr, int>> msaaAttributes(int32_t msaa);
