// Block-wise line reading for the Intel HEX reader.
#include "buffer/TextLineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr char CtrlZ = 0x1A;
constexpr size_t BlockSize = 64 * 1024;
// A whole line of the line store with its CR LF, and one byte to see past it.
constexpr size_t LookAhead = TextLineReader::MaxLine + 3;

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

TextLineReader::TextLineReader(int fd) : fd_(fd)
{
    data_ = storage_;
}

TextLineReader::TextLineReader(std::string_view text) : data_(text), eof_(true)
{
    if (size_t z = data_.find(CtrlZ); z != std::string_view::npos)
        data_ = data_.substr(0, z);
}

// Moves the unread rest to the front and appends one block. A Ctrl-Z ends the
// text for good: what follows it is never looked at.
void TextLineReader::Fill()
{
    if (eof_)
        return;
    storage_.erase(0, pos_);
    pos_ = 0;
    size_t old = storage_.size();
    storage_.resize(old + BlockSize);
    ssize_t n;
    do {
        n = ::read(fd_, storage_.data() + old, BlockSize);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        storage_.resize(old);
        eof_ = true;
        error_ = n < 0;
    } else {
        storage_.resize(old + static_cast<size_t>(n));
        if (const void* z = std::memchr(storage_.data() + old, CtrlZ, static_cast<size_t>(n))) {
            storage_.resize(static_cast<size_t>(static_cast<const char*>(z) - storage_.data()));
            eof_ = true;
        }
    }
    data_ = storage_;
}

void TextLineReader::Ensure(size_t bytes)
{
    while (!eof_ && data_.size() - pos_ < bytes)
        Fill();
}

void TextLineReader::SkipLineEnd(size_t end)
{
    pos_ = end + 1;
    if (data_[end] == '\r' && pos_ < data_.size() && data_[pos_] == '\n')
        ++pos_;
}

void TextLineReader::SkipRestOfLine()
{
    for (;;) {
        for (size_t i = pos_; i < data_.size(); ++i) {
            if (IsLineEnd(data_[i])) {
                pos_ = i;
                Ensure(2); // the LF of a CR LF may be in the next block
                SkipLineEnd(pos_);
                return;
            }
        }
        pos_ = data_.size();
        if (eof_)
            return;
        Fill();
    }
}

TextLineReader::Status TextLineReader::Next(std::string_view& line, bool& tooLong)
{
    tooLong = false;
    line = {};
    Ensure(LookAhead);
    if (error_)
        return Status::ReadError;
    if (pos_ >= data_.size())
        return Status::End;

    size_t span = std::min(data_.size() - pos_, MaxLine + 1);
    if (size_t end = FindLineEnd(data_.data() + pos_, span); end < span) {
        line = data_.substr(pos_, end);
        SkipLineEnd(pos_ + end);
        return Status::Line;
    }
    if (eof_ && data_.size() - pos_ <= MaxLine) { // the last line, without a line end
        line = data_.substr(pos_);
        pos_ = data_.size();
        return Status::Line;
    }
    tooLong = true;
    SkipRestOfLine();
    return error_ ? Status::ReadError : Status::Line;
}

bool TextLineReader::AtEnd()
{
    Ensure(1);
    return pos_ >= data_.size() && eof_;
}
