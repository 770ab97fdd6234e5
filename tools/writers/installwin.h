// Writer of "install.win": one line per value after a three-character label
// (the language, the remote start flag and the data folders).
#pragma once

#include <string>
#include <vector>

namespace writers {

// The text of the given line values, each behind a label "NN=", CR LF ended.
std::string installWinText(const std::vector<std::string> &values);

// The values of the demo data set: English, a local start, and the folders
// of the demo's files.
std::vector<std::string> demoInstallLines();

// Writes root/install.win with the demo values and makes every folder its
// lines name under root.
bool writeDemoInstallWin(const std::string &root);

}  // namespace writers
