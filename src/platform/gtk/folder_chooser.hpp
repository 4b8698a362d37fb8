#pragma once
// The system's folder chooser (the desktop portal's where there is one), for
// picking the sync folder.

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace vesk::platform {

// Shows the chooser over `parent` (may be null) and hands the chosen
// folder's path to `done` on the main loop; nothing when the user cancels.
void choose_folder(GtkWindow* parent, std::function<void(std::optional<std::string>)> done);

} // namespace vesk::platform
