#pragma once
// The window's dialog backend: GTK's dialogs, which the headless host does without.

#include <string>
#include <string_view>

#include "platform/plugins/dialog/dialog.hpp"

namespace zt::platform::dialog {

// GTK's native file chooser and a message dialog, shown on the main thread over the window.
Backend gtk_backend();

// A GTK file-name pattern that matches the extension in any letter case: "csv" gives
// "*.[cC][sS][vV]"; "*" gives "*".
std::string extension_pattern(std::string_view extension);

}  // namespace zt::platform::dialog
