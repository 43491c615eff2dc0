// The list of names that the file dialog and the window list share: a list viewer
// over file entries (a name and a DOS attribute byte) that shows each entry's name.
// The file dialog lists directories and files in it; the window list lists window
// titles, whose attribute stays 0.
//
//     auto* list = new FileList(Rect(11, 25, 340, 137), 7);
//     list->SetEntries({{"Help", 0}, {"P R O C E S S O R", 0}});
//     dialog->Insert(list);
#pragma once

#include "kit/Collection.h"
#include "kit/ListViewer.h"

#include <cstdint>
#include <string>
#include <vector>

struct FileEntry {
    std::string Name; // a file or directory name, or a window title
    uint8_t Attr = 0; // DOS attribute byte (0x10 directory); 0 for a window title
    friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

// The entries of a list, in the order they were added.
using FileCollection = ItemCollection<FileEntry>;

class FileList : public ListViewer {
public:
    FileList(const Rect& bounds, int rows);

    // The entry's name, cut to maxLength characters; empty past the last entry.
    void GetText(std::string& text, int index, int maxLength) override;

    // Replaces the entries (at most Collection::MaxCount are kept) and starts again
    // at the first one (Reset). The caller repaints.
    void SetEntries(std::vector<FileEntry> entries);
    // The entries shown, in list order; empty when the list holds no file entries.
    const std::vector<FileEntry>& Entries() const;
    // The focused entry, nullptr when the list is empty.
    const FileEntry* FocusedEntry() const;

    // An entry that stands for a subdirectory.
    static bool IsDirectoryEntry(const FileEntry& entry) { return (entry.Attr & 0x10) != 0; }
};
