// The list viewer over file entries.
#include "services/FileList.h"

#include <memory>
#include <utility>

// Adapts the base list viewer to file entries. The entries live in the inherited List as a
// FileCollection: SetEntries replaces it whole, and the readers reach it through Entries.
FileList::FileList(const Rect& bounds, int rows) : ListViewer(bounds, rows) {}

void FileList::GetText(std::string& text, int index, int maxLength)
{
    const std::vector<FileEntry>& entries = Entries();
    if (index < 0 || index >= static_cast<int>(entries.size()) || maxLength <= 0) {
        text.clear();
        return;
    }
    // The check above keeps maxLength positive; cast to size_t, -1 would become a huge length and
    // cut nothing.
    text = entries[static_cast<size_t>(index)].Name.substr(0, static_cast<size_t>(maxLength));
}

void FileList::SetEntries(std::vector<FileEntry> entries)
{
    SetList(std::make_unique<FileCollection>(std::move(entries)));
}

const std::vector<FileEntry>& FileList::Entries() const
{
    // Static, so the returned reference outlives the call.
    static const std::vector<FileEntry> none;
    const auto* entries = dynamic_cast<const FileCollection*>(List.get());
    return entries ? entries->Items : none;
}

const FileEntry* FileList::FocusedEntry() const
{
    const std::vector<FileEntry>& entries = Entries();
    if (Focused < 0 || Focused >= static_cast<int>(entries.size()))
        return nullptr;
    return &entries[static_cast<size_t>(Focused)];
}
