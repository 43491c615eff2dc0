// Hands out the lines of a text in memory (a file read whole through
// platform/WholeFile) the way the Intel HEX reader wants them: a line ends at CR,
// CR LF or LF; the text ends at its physical end or at the first
// Ctrl-Z (1Ah); a line longer than the 255-character line store is reported as too
// long and skipped.
#pragma once

#include <cstddef>
#include <string_view>

class TextLineReader {
public:
    static constexpr size_t MaxLine = 255;

    explicit TextLineReader(std::string_view text);

    enum class Status { Line, End };
    // The next line (valid until the next call); `tooLong` when it exceeded MaxLine
    // (the line is then empty and its rest skipped).
    Status Next(std::string_view& line, bool& tooLong);
    // True when nothing follows the last line handed out.
    bool AtEnd() const { return pos_ >= data_.size(); }

private:
    void SkipRestOfLine();
    void SkipLineEnd(size_t end);

    std::string_view data_;
    size_t pos_ = 0;
};
