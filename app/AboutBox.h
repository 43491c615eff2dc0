// The about box (File > Information, the first toolbar button): the product name in
// large letters, its version, two waving flags on VGA and the maker's lines.
#pragma once

#include <memory>

class Dialog;

// The dialog ready to run.
std::unique_ptr<Dialog> BuildAboutBox();
// Builds it, runs it modally on the desktop and disposes of it.
void AboutBoxCommand();
