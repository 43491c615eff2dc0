// Line reading for the Intel HEX reader and the text viewer.
#include "buffer/TextLineReader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char CtrlZ = 0x1A;

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// Offset of the first CR or LF in the n bytes at p, n when there is none.
size_t FindLineEnd(const char* p, size_t n)
{
    const void* cr = std::memchr(p, '\r', n);
    size_t end = cr ? static_cast<size_t>(static_cast<const char*>(cr) - p) : n;
    const void* lf = std::memchr(p, '\n', end);
    return lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) : end;
}

} // namespace

TextLineReader::TextLineReader(std::string_view text, Rules rules) : data_(text), cutLongLines_(rules.CutLongLines)
{
    if (size_t z = rules.CtrlZEnds ? data_.find(CtrlZ) : std::string_view::npos; z != std::string_view::npos)
        data_ = data_.substr(0, z);
}

void TextLineReader::SkipLineEnd(size_t end)
{
    pos_ = end + 1;
    if (data_[end] == '\r' && pos_ < data_.size() && data_[pos_] == '\n')
        ++pos_;
}

void TextLineReader::SkipRestOfLine()
{
    for (size_t i = pos_; i < data_.size(); ++i) {
        if (IsLineEnd(data_[i])) {
            SkipLineEnd(i);
            return;
        }
    }
    pos_ = data_.size();
}

TextLineReader::Status TextLineReader::Next(std::string_view& line, bool& tooLong)
{
    tooLong = false;
    line = {};
    if (pos_ >= data_.size())
        return Status::End;

    size_t span = std::min(data_.size() - pos_, MaxLine + 1);
    if (size_t end = FindLineEnd(data_.data() + pos_, span); end < span) {
        line = data_.substr(pos_, end);
        SkipLineEnd(pos_ + end);
        return Status::Line;
    }
    if (data_.size() - pos_ <= MaxLine) { // the last line, without a line end
        line = data_.substr(pos_);
        pos_ = data_.size();
        return Status::Line;
    }
    tooLong = true;
    if (cutLongLines_)
        line = data_.substr(pos_, MaxLine);
    SkipRestOfLine();
    return Status::Line;
}
