// The program's resources as the graphics layer and the kit use them: the colour
// tables of the palette rows, the display adapters and the fonts installed into
// the graphics layer. Reading the resource file is in resfile/ResourceStore.h.
#pragma once

#include "kit/ColourTable.h"
#include "resfile/ResourceStore.h"

#include <vector>

// Font selectors of RegisterFont / ReleaseFont.
namespace FontSelector {
inline constexpr int Small = 2;
inline constexpr int SansSerif = 3;
inline constexpr int Script = 254;      // installed as the user font "SCRI"
inline constexpr int Equidistant = 255; // the kit's font, installed as "EQUI"
} // namespace FontSelector

// The colour table of row k, scheme s from the "Palettes" item; an empty table
// (length 0) when the item is missing. Loading many rows: take the ColourTables
// object once with GetResourceAs<ColourTables>("Palettes").
ColourTable LoadColourTable(int row, int scheme);

// --- drivers and fonts -------------------------------------------------------------------
// The adapter VEL52_ADAPTER asks for, as the graphics layer detects it (any case,
// blanks around ignored): 9 (VGA, also when unset or empty), 3 (EGA), 0 (none).
int DetectAdapter();
// Takes the modes of the detected adapter from "BGIdrivers" and keeps them. False
// when there is no adapter, the item is missing or damaged, or its modes are not
// those the graphics layer drives: graphics must then not be started.
bool RegisterDrivers();
void ReleaseDrivers();
// The modes kept by RegisterDrivers (empty before or after).
const std::vector<AdapterMode>& RegisteredDriver();

// Loads the font of the selector (Equidistant 255 "EquidistantFont", Script 254
// "ScriptFont", SansSerif 3 "SansSerifFont", Small 2 "SmallFont") and installs it
// into Gfx() as a user font ("EQUI", "SCRI", "SANS", "SMAL"). Returns the graphics
// font number, -1 when the item is missing or damaged.
int RegisterFont(int font);
void ReleaseFont(int font);
// The graphics font number of a registered font, -1 when it is not registered.
int RegisteredFont(int font);
