// Removing files of the working directory by a DOS wildcard mask, as the program
// does with its own temporary files at exit.
#pragma once

#include <string_view>

// True when the name matches the mask: "*" any run of characters, "?" exactly one,
// "*.*" every name; letters compare without regard to case (names themselves keep
// their case).
bool MatchesMask(std::string_view name, std::string_view mask);

// Deletes every regular file of the working directory whose name matches the mask
// (hidden files, directories, links and devices are left alone). A deletion that
// fails is ignored. Returns the number of files found.
int DeleteMatching(std::string_view mask);
