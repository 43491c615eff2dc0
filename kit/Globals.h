// The kit-wide state: single instances that the whole view tree shares.
#pragma once

#include "kit/Forward.h"
#include "kit/Rect.h"

#include <cstdint>

// The view being executed modally by ExecView; nullptr outside ExecView. (Inside
// Group and its descendants the name TopView is also the member function: write
// ::TopView there for this variable.)
extern View* TopView;

// Set by the application while it is built, cleared when it is destroyed.
extern Desktop* TheDesktop;
extern MenuBar* TheMenuBar;
extern StatusLine* TheStatusLine;

// (0, 0, GetMaxX, GetMaxY) of the graphics mode; (0, 0, 639, 479) before graphics start.
extern Rect ScreenRect;

// 0 monochrome, 1 grey, 2 colour, 255 not chosen yet.
inline constexpr uint8_t SchemeMonochrome = 0;
inline constexpr uint8_t SchemeGrey = 1;
inline constexpr uint8_t SchemeColour = 2;
inline constexpr uint8_t SchemeUnset = 255;
extern uint8_t ColourScheme;

// Mouse speed: 4 fast, 8 normal (mickeys per 8 pixels horizontally; twice vertically).
extern uint8_t MouseDivisor;

// What the graphics start found: the BGI driver number and the BIOS video mode byte.
extern int GraphicsDriver;
extern uint8_t VideoMode;

// A window keeps its saved background in memory only while at least this much
// memory stays free; below it the strips go to a temporary file.
inline constexpr uint32_t BackgroundReserve = 131072;
