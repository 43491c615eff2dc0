// Hands out the lines of a text in memory (a file read whole through
// platform/WholeFile): a line ends at CR, CR LF or LF; a last line without a line
// end counts, a final line end starts no other line. The default rules are the Intel
// HEX reader's: the text ends at its physical end or at the first Ctrl-Z (1Ah), and
// a line longer than the 255-character line store is reported as too long and
// skipped. The text viewer's rules (TextRules) read to the physical end and cut a
// long line to 255 characters, dropping its rest.
#pragma once

#include <cstddef>
#include <string_view>

class TextLineReader {
public:
    static constexpr size_t MaxLine = 255;

    struct Rules {
        bool CtrlZEnds;    // a Ctrl-Z ends the text
        bool CutLongLines; // a long line gives its first MaxLine characters
    };
    static constexpr Rules HexRules{.CtrlZEnds = true, .CutLongLines = false};
    static constexpr Rules TextRules{.CtrlZEnds = false, .CutLongLines = true};

    explicit TextLineReader(std::string_view text, Rules rules = HexRules);

    enum class Status { Line, End };
    // The next line (valid until the next call); `tooLong` when it exceeded MaxLine
    // (the line is then empty, or its first MaxLine characters under CutLongLines,
    // and its rest skipped).
    Status Next(std::string_view& line, bool& tooLong);
    // True when nothing follows the last line handed out.
    bool AtEnd() const { return pos_ >= data_.size(); }

private:
    void SkipRestOfLine();
    void SkipLineEnd(size_t end);

    std::string_view data_;
    size_t pos_ = 0;
    bool cutLongLines_;
};
