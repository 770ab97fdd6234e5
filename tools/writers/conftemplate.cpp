// Writer of the configuration template "tarvex.conf.template".
#include "conftemplate.h"

#include <fstream>

namespace writers {

// The text is built on the first call and kept until the program ends, so callers may hold on to
// the reference. Adjacent literals join without a separator: a line that lost its \n would run
// into the next one, and a key could end up inside a comment. The last line needs its \n too,
// since by the text's own rules a last line without one is ignored. The values repeat the
// defaults, so a changed default must be changed here as well.
const std::string &configTemplateText() {
    static const std::string text =
        "# Tarvex configuration. On its first run the game copies this file into\n"
        "# the per-user folder (<AppData>/.tarvex/tarvex.conf); edit that copy.\n"
        "# One key per line: the key, \"=\" and the value, with no blanks before the\n"
        "# key or around \"=\". Keys are case-insensitive. Lines starting with \"#\" or\n"
        "# a blank are ignored, as is a last line without its newline.\n"
        "# Every key below is set to its built-in default.\n"
        "\n"
        "# 1: keep the game and all its threads on the first processor.\n"
        "UseOnlyOneCPU=1\n"
        "# 1: start in full screen; Alt+Enter switches at any time.\n"
        "StartInFullScreen=1\n"
        "# Swap interval: 0 off, 1 wait for the vertical blank; negative leaves the driver's.\n"
        "VSync=1\n"
        "# Multisample anti-aliasing samples: 0 (off), 1, 2, 4, 8 or 16.\n"
        "MSAA=0\n"
        "# 1: full screen changes the display mode to the window size;\n"
        "# 0: full screen uses the desktop's mode.\n"
        "UseWindowSizeForFullScreen=0\n"
        "# Window size in pixels, WIDTHxHEIGHT.\n"
        "WindowSize=640x480\n"
        "# 1: keep the 4:3 picture with bars; 0: stretch it to the window.\n"
        "KeepAspectRatio=1\n"
        "# Push the X axis of joystick 0 or 1 away from the centre (0..32767).\n"
        "Joystick0AxisValueShift=0\n"
        "Joystick1AxisValueShift=0\n"
        "# Device axes feeding the game's X, Y, Z and Rz axes, then a half-axis\n"
        "# flag for each of the four.\n"
        "Joystick0Axes=0,1,2,3:0,0,0,0\n"
        "Joystick1Axes=0,1,2,3:0,0,0,0\n"
        "# Device buttons feeding the game's 15 buttons.\n"
        "Joystick0Buttons=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14\n"
        "Joystick1Buttons=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14\n"
        "# Button of joystick 0 that acts as the Escape key (-1: none).\n"
        "Joystick0EscButton=-1\n"
        "# 1: really create spring force-feedback effects.\n"
        "UseSpringForceFeedbackEffect=0\n"
        "# Haptic device used for every joystick (-1: the joystick's own).\n"
        "ForceFeedbackDevice=-1\n"
        "# Used only while ForceFeedbackDevice is negative.\n"
        "WindowsForceFeedbackDevice=-1\n"
        "# 1: sound at 44100 Hz with interpolation; 0: 22050 Hz.\n"
        "LinearSoundInterpolation=0\n"
        "# Kept for older files; has no effect.\n"
        "UseGlBleginGlEnd=0\n"
        "# Network ports: the first for UDP and TCP, the second for UDP.\n"
        "Port1=1030\n"
        "Port2=1029\n"
        "# Destination of broadcast datagrams.\n"
        "Bcast=255.255.255.255\n";
    return text;
}

// Replaces a file that is already there, but makes no folders.
bool writeConfigTemplate(const std::string &path) {
    // Binary mode keeps the line ends as single \n bytes on Windows too.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << configTemplateText();
    // The flush hands the buffered text over before the state is tested, so a write that fails
    // late still gives false. After a failed open the stream stays in its failed state, with the
    // same result.
    return static_cast<bool>(out.flush());
}

}  // namespace writers
