// Hands out the lines of a text file (or of text in memory) the way the Intel HEX
// reader wants them: the file is read in big blocks, never a character at a time;
// a line ends at CR, CR LF or LF; the text ends at its physical end or at the first
// Ctrl-Z (1Ah); a line longer than the 255-character line store is reported as too
// long and skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class TextLineReader {
public:
    static constexpr size_t MaxLine = 255;

    explicit TextLineReader(int fd);            // reads the open file; does not close it
    explicit TextLineReader(std::string_view text);

    enum class Status { Line, End, ReadError };
    // The next line (valid until the next call); `tooLong` when it exceeded MaxLine
    // (the line is then empty and its rest skipped).
    Status Next(std::string_view& line, bool& tooLong);
    // True when nothing follows the last line handed out.
    bool AtEnd();
    bool Failed() const { return error_; }

private:
    void Fill();
    void Ensure(size_t bytes);
    void SkipRestOfLine();
    void SkipLineEnd(size_t end);

    int fd_ = -1;
    std::string storage_;
    std::string_view data_;
    size_t pos_ = 0;
    bool eof_ = false;   // nothing more will come
    bool error_ = false; // a read failed
};
