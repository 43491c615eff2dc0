// Noting the programmer's replies on their way to the line layer.
#include "cli/LineRecorder.h"

// Cuts the bytes that really passed through the wrapped device into lines at CR or LF, and pairs
// each received line with the last command sent.
void RecordedLines::Sent(uint8_t byte)
{
    if (!LineEnd(byte)) {
        sending_.push_back(static_cast<char>(byte));
        return;
    }
    // In CR LF the LF finds the buffer empty, so it leaves the recorded command alone.
    if (!sending_.empty()) {
        lastCommand_ = sending_;
        lastAnswer_.clear();
        receiving_.clear();
    }
    sending_.clear();
}

void RecordedLines::Received(uint8_t byte)
{
    if (!LineEnd(byte)) {
        receiving_.push_back(static_cast<char>(byte));
        return;
    }
    // A second reply line to one command replaces the first; a one-letter command gets no entry.
    if (!receiving_.empty() && lastCommand_.size() >= 2)
        replies_[lastCommand_.substr(0, 2)] = receiving_;
    if (!receiving_.empty())
        lastAnswer_ = receiving_;
    receiving_.clear();
}

std::string RecordedLines::LastAnswer() const
{
    // An unfinished line takes precedence, so a reply cut short still shows.
    return receiving_.empty() ? lastAnswer_ : receiving_;
}

std::string RecordedLines::LastReplyTo(const std::string& letters) const
{
    auto found = replies_.find(letters);
    return found == replies_.end() ? std::string() : found->second;
}

LineRecorder::LineRecorder(std::unique_ptr<SerialDevice> inner, std::shared_ptr<RecordedLines> lines)
    : inner_(std::move(inner)), lines_(std::move(lines))
{
}

size_t LineRecorder::Read(uint8_t* data, size_t size)
{
    size_t n = inner_->Read(data, size);
    for (size_t i = 0; i < n; ++i)
        lines_->Received(data[i]);
    return n;
}

size_t LineRecorder::Write(const uint8_t* data, size_t size)
{
    size_t n = inner_->Write(data, size);
    // After a short write, only the accepted bytes count.
    for (size_t i = 0; i < n; ++i)
        lines_->Sent(data[i]);
    return n;
}
