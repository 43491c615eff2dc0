// The lines of a text file held in memory for the text viewer: read once, within a
// line limit and a memory reserve, and changed line by line by the buffer editor.
//
// A line ends at CR LF, as the program's own files (BUFFER.TMP, READ.TMP, COMP.TMP,
// the help file) have it; a lone LF or a lone CR ends a line as well, so files
// written on Linux (LF) or by old Macintosh tools (CR) read as the user sees them.
// A last line without a line end still counts; a final line end does not start
// another line. Bytes are kept as they are (the program's code page); nothing
// else, not even Ctrl-Z, ends the text before the end of the file.
//
// Under the memory simulation (VEL52_MEMORY) the document charges what it holds:
// each non-empty line as a heap string (length + 1 bytes, in 8-byte units), the
// line index by its capacity (4 bytes an item, grown 1000 items at a time).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TextDocument {
public:
    static constexpr int32_t MaxLines = 16380;
    static constexpr size_t MaxLineLength = 255; // longer lines are cut, the rest dropped
    static constexpr size_t MaxFileName = 79;
    static constexpr int32_t CapacityStep = 1000;
    // The most of a file that is read: MaxLines lines of 4 KiB on average. What a
    // longer file holds beyond it is not shown, and reported as StatusTooManyLines.
    static constexpr size_t FrontBytes = size_t{64} << 20;

    // Mode: 1 reads an existing file and never writes it back.
    static constexpr uint8_t ModeRead = 1;

    // Status bits.
    static constexpr uint16_t StatusMemoryShort = 0x0001;  // reading stopped: memory ran short
    static constexpr uint16_t StatusTooManyLines = 0x0004; // reading stopped at MaxLines or FrontBytes

    // Reads the file. Reading stops (Status) when the largest free memory block is not
    // larger than `reserve` after a line has been read (that line is not kept), or
    // when MaxLines lines are held (or FrontBytes read) and the file goes on. A file that cannot be opened,
    // or whose reading fails part way, leaves the document empty (Opened() false);
    // nothing is created or written.
    TextDocument(const std::string& fileName, uint8_t mode, uint32_t reserve);
    // Done: releases the lines; the file is not touched.
    ~TextDocument();
    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    // Line n (from 1); "" below 1, above the count, or for an empty line.
    std::string GetLine(int32_t n) const;
    // Replaces line n (cut to MaxLineLength), appending empty lines first when n is
    // beyond the count. False (nothing changed) when n is below 1 or above MaxLines.
    bool SetLine(const std::string& text, int32_t n);
    int32_t LineCount() const { return static_cast<int32_t>(Lines.size()); }
    // Whether the file could be opened and read.
    bool Opened() const { return opened_; }

    // Whether `fileName` names a file that can be opened for reading: it exists (the
    // name itself, relative to the current directory), is a regular file (not a
    // directory or a device that would block) and may be read.
    static bool Readable(const std::string& fileName);

    std::string FileName;           // at most MaxFileName characters
    std::vector<std::string> Lines; // in file order; an empty string is an empty line
    uint8_t Mode;
    uint16_t Status = 0;

private:
    // Keeps the lines of `text` within MaxLines and the reserve; `cut`: the file
    // goes on beyond the text.
    void SplitLines(std::string_view text, bool cut, uint32_t reserve);
    // Keeps one line read from the file; false when memory ran short first.
    bool AddLine(std::string line, uint32_t reserve);
    bool ChargeCapacityFor(size_t count);
    static size_t LineCharge(const std::string& line);

    size_t charged_ = 0;  // bytes charged to the memory simulation
    size_t capacity_ = 0; // index items charged for
    bool opened_ = false;
};
