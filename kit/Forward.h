// Forward declarations of the kit's types, so headers stay light.
#pragma once

struct Point;
struct Rect;
struct Event;
struct ColourTable;
class View;
class Group;
class Window;
class Desktop;
// Built by the menu and status line layers on top of the core.
class MenuBar;
class StatusLine;
