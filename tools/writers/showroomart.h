// The car showroom's demo data, drawn and spoken by our own code: each
// car's information page background with its three page panels, its
// gallery of seven or eight pictures (the first also holding the small
// "car6" side view), the makers' history pages with a picture per
// language, and the narration clips of both pages in every language.
#pragma once

#include <string>
#include <vector>

#include "speech.h"

namespace writers {

// The narration clips of a language 0..5: "000".."110" and "120" for the
// information pages, "h00".."h70" for the history pages, spoken from the
// front end's text descriptions.
std::vector<SpeechClip> showroomNarration(int language);

// Writes the showroom's picture files into root/fedata/pc/screens; false
// with the reason.
bool writeDemoShowroom(const std::string &root, std::string &error);

}  // namespace writers
