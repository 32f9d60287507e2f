#pragma once
// The window's opener backend, through GIO, which the headless host does without.

#include "platform/plugins/opener/opener.hpp"

namespace zt::platform::opener {

// The default handler of the address's scheme; for reveal the file manager's D-Bus interface,
// else the folder opened with its default handler.
Launcher desktop_launcher();

}  // namespace zt::platform::opener
