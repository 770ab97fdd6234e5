// Writer of the configuration template "tarvex.conf.template".
#pragma once

#include <string>

namespace writers {

// The commented template text with every key at its built-in default.
const std::string &configTemplateText();

// Writes the template to the path; false when it cannot be written.
bool writeConfigTemplate(const std::string &path);

}  // namespace writers
