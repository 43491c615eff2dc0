// The about box (File > Information, the first toolbar button): the product name in
// large letters, its version, two waving flags on VGA and the maker's lines.
#pragma once

class Dialog;

// The dialog ready to run (the caller owns it).
Dialog* BuildAboutBox();
// Builds it, runs it modally on the desktop and disposes of it.
void AboutBoxCommand();
