// Screenshots: writes a framebuffer (or any 16-colour picture) as a PNG file.
#pragma once

#include "platform/display/Framebuffer.h"

#include <string>

// Writes atomically (temporary file, then rename). False when it cannot be written.
bool WritePng(const Framebuffer& screen, const std::string& path);
