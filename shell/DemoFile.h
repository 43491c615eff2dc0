// The self-running demo's file (NAME.SRD): what a recording writes and a replay
// reads back, event by event.
//
//   offset    size  content
//   0         18    "Self Running Demo " (the last character a space); not
//                   checked on replay
//   18 + 9k   8     record k: the event in its 8-byte stored form (kit/Event.h)
//   26 + 9k   1     record k: the keyboard shift flags fetched with the event
//
// The file ends after the last whole record; a partial record at its end is not
// replayed. Command arguments (Info) are never stored: a replayed command has none.
#pragma once

#include "kit/Event.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class DemoFile {
public:
    static constexpr std::string_view Header = "Self Running Demo ";
    static constexpr long HeaderSize = 18;
    static constexpr long RecordSize = Event::StoredSize + 1;

    DemoFile() = default;
    ~DemoFile() { Close(); }
    DemoFile(const DemoFile&) = delete;
    DemoFile& operator=(const DemoFile&) = delete;

    // Opens an existing file for replay, positioned at the first record. False when
    // it cannot be opened.
    bool OpenForReplay(const std::string& path);
    // The same from the file's bytes held in memory (a copy is kept while open).
    bool OpenForReplay(std::span<const uint8_t> bytes);
    // Creates the file afresh (platform/WorkFile.h) and writes the header. False when it cannot be
    // created or the header cannot be written.
    bool Create(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    void Close();

    // The next record; false at the end of the file (or a partial record, or a read
    // failure), leaving the event and shift as they were.
    bool Read(Event& event, uint8_t& shift);
    // Back to the first record; false when the file cannot be positioned.
    bool Rewind();
    // Appends a record and hands it to the system at once, so that a recording
    // survives a program that is killed. False when the write fails.
    bool Write(const Event& event, uint8_t shift);

    // The record's bytes, and the record from bytes.
    using Record = std::array<uint8_t, RecordSize>;
    static Record Encode(const Event& event, uint8_t shift);
    static void Decode(const Record& record, Event& event, uint8_t& shift);

private:
    std::FILE* file_ = nullptr;
    std::vector<uint8_t> memory_; // behind file_ when opened from memory
};
