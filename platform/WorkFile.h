// The program's own scratch files under fixed names in the working directory
// (BUFFER.TMP, READ.TMP, COMP.TMP, the demo recording). Whatever stands at such a
// name, a symbolic link planted there, a FIFO, another user's file, is never
// opened or written through: the new contents go to a fresh file created
// exclusively beside it (owner-only) and renamed over the name, which replaces a
// link or a FIFO instead of following it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Writes `contents` as the work file `name`. False when it could not be written
// (the name then stands as it did).
bool WriteWorkFile(const std::string& name, std::string_view contents);

// Creates the work file `name` empty and returns it open for writing (the caller
// closes it), null when it cannot be created.
std::FILE* CreateWorkFile(const std::string& name);

// Deletes the work file `name` when it is still the program's own: a regular file
// of this user with no other link. Anything else at that name is left alone.
void RemoveWorkFile(const std::string& name);
