// Screenshots: writes a framebuffer (or any 16-colour picture) as a PNG file.
#pragma once

#include "platform/display/Framebuffer.h"

#include <string>

// Writes atomically (temporary file, then rename). False when it cannot be written.
// A `transparent` colour number 0-15 is written as see-through (for icons).
bool WritePng(const Framebuffer& screen, const std::string& path, int transparent = -1);
