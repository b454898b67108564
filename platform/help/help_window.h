// The help window: a top-level window showing one topic of a help file.
#pragma once

#include <string>

#include "platform/help/help_file.h"
#include "win16/types.h"

namespace dw::help {

inline constexpr const char* kHelpClassName = "HelpWindow";
void RegisterHelpClass();

// Shows `topic` in the help window, opening it (titled `title`) when it is not open; the
// window comes to the front. Returns false when the window cannot be made.
bool ShowHelpTopic(const std::string& title, const HelpTopic& topic);
// Closes the help window if it is open.
void CloseHelp();
// The open help window, or 0.
HWND HelpWindow();

}  // namespace dw::help
