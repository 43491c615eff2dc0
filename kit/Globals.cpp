// The kit-wide state.
#include "kit/Globals.h"

// Defines the state the whole view tree shares, with its values before start-up fills it.
View* TopView = nullptr;
Desktop* TheDesktop = nullptr;
MenuBar* TheMenuBar = nullptr;
StatusLine* TheStatusLine = nullptr;
Rect ScreenRect(0, 0, 639, 479);
uint8_t ColourScheme = SchemeUnset;
uint8_t MouseDivisor = 8;
int GraphicsDriver = 0;
uint8_t VideoMode = 0;
