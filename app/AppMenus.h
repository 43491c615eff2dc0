// The program's menu bar: File (Open and Save sub-menus, Information, DOS shell,
// Exit), Buffer (Fill, Show, Edit), Processor (Type, Read & Write) and Settings
// (Serial line, Preferences), with the texts of the string list and the command each
// entry sends.
#pragma once

#include "kit/Rect.h"

#include <memory>

class MenuBar;

inline constexpr Rect MenuBarBounds = Rect(3, 3, 470, 19);

// The menu bar with its pull-downs.
std::unique_ptr<MenuBar> BuildAppMenuBar();
