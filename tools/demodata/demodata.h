// The demo data set that tests and the headless race runner use: written by
// the data builder once into a folder beside it, and again whenever the
// builder is newer than the folder, so that runs never build it each time
// and never use a data set an older builder wrote.
#pragma once

#include <string>

namespace demodata {

// The folder holding the current demo data set, written by `builder` when it
// is missing or older than the builder. Processes that ask at the same time
// wait for one another, so the data set is written once. An empty string
// when the builder fails; `error` then says why.
std::string currentFolder(const std::string &builder, std::string &error);

// A copy of the current data set in `destination` (created when missing),
// for a run that writes into its working folder. False, with `error`, when
// it cannot be made.
bool copyTo(const std::string &builder, const std::string &destination, std::string &error);

}  // namespace demodata
