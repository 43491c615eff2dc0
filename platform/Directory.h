// Directories as the file dialog sees them: listings with DOS-like attribute bytes,
// mask matching, the current directory, entering a directory, and the drives A-K
// (A is "/", the next letters the mount points of real file systems).
//
// Paths and names here are the file system's own bytes (UTF-8 on our systems);
// nothing upper- or lower-cases them. Masks match case-blind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Attribute bits of a listed entry.
namespace DosAttr {
inline constexpr uint8_t ReadOnly = 0x01; // we may not write it
inline constexpr uint8_t Hidden = 0x02;   // the name starts with "." ("." and ".." are not hidden)
inline constexpr uint8_t Directory = 0x10;
inline constexpr uint8_t Archive = 0x20; // a regular file
inline constexpr uint8_t Any = 0x3F;
} // namespace DosAttr

struct DirectoryEntry {
    std::string Name;
    uint8_t Attr = 0;
    bool IsDirectory() const { return (Attr & DosAttr::Directory) != 0; }
    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// Every entry of the directory that is a directory or a regular file (symbolic links
// are followed; broken links, devices, pipes and sockets are left out, as nothing can
// be loaded from them), in the order the system gives them. ".." is listed except in
// "/", which has no parent, like the root of a DOS drive. False when the directory
// cannot be read.
bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries);

// DOS-style masks, case-blind: "*" matches any run of characters (dots too), "?"
// exactly one character; a mask ending in ".*" also matches a name without that
// extension, so "*.*" matches every name and "prog.*" matches "prog". An empty mask
// matches nothing. Name and mask are UTF-8; "?" takes one whole character.
bool MatchesFileMask(std::string_view name, std::string_view mask);

// The current directory of the process; "/" when it cannot be told (it was removed).
std::string CurrentDirectory();

// The directory `path` names, taken relative to `base` unless it starts with "/",
// with ".", ".." and symbolic links resolved. False (result unchanged) when it does
// not exist, is no directory or cannot be listed.
bool EnterDirectory(const std::string& base, const std::string& path, std::string& result);

// True when `path` (relative to `base` unless absolute) names an existing directory.
bool IsDirectoryPath(const std::string& base, const std::string& path);

// Makes `path` the process's current directory; false when it cannot.
bool ChangeCurrentDirectory(const std::string& path);

// `directory` and `name` joined by one "/".
std::string JoinPath(const std::string& directory, const std::string& name);

// The directory part of `path`: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);

// Makes the directory's list of names durable (fsync), so that a rename into it
// survives a power cut; false when that could not be done.
bool SyncDirectory(const std::string& directory);

// --- drives ---------------------------------------------------------------------------
inline constexpr const char* MountsFile = "/proc/self/mounts";

// The roots of the drives from A on: "/" first, then the mount points of the real
// file systems in the mounts table (`text` in the /proc/self/mounts format: device,
// mount point with octal escapes, type, ...), each once, without "/" itself and
// without mount points that are not directories. Real means backed by a device (the
// source is a path) or a network file system. Not cut to A-K: callers do that.
std::vector<std::string> DriveRootsFrom(std::string_view text);
// The same from a mounts file; only "/" when it cannot be read.
std::vector<std::string> DriveRoots(const std::string& mountsFile = MountsFile);
// The index of the drive holding `path`: the longest root that contains it; 0 (A)
// when none does.
int DriveOf(const std::string& path, const std::vector<std::string>& roots);
