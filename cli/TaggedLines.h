// An output stream whose lines go out whole, each with a tag in front
// ("[sim#2] "), to a stream shared with other threads: the ports of a gang run
// write their messages and results through one each, so lines never mix. The
// lines may go to a sink instead (the gang's display, which keeps them above
// its progress region).
#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

class TaggedLines final : public std::streambuf {
public:
    using Sink = std::function<void(const std::string& line)>;

    TaggedLines(std::ostream& target, std::mutex& targetMutex, std::string tag)
        : TaggedLines(
              [&target, &targetMutex](const std::string& line) {
                  std::lock_guard<std::mutex> hold(targetMutex);
                  target << line << '\n' << std::flush;
              },
              std::move(tag))
    {
    }
    // The sink is called from the writing thread and guards itself.
    TaggedLines(Sink sink, std::string tag) : sink_(std::move(sink)), tag_(std::move(tag)) {}
    ~TaggedLines() override { Flush(); }
    TaggedLines(const TaggedLines&) = delete;
    TaggedLines& operator=(const TaggedLines&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        // A carriage return redraws a line on a terminal: here it ends one.
        char ch = traits_type::to_char_type(c);
        if (ch == '\n' || ch == '\r')
            Flush();
        else
            line_.push_back(ch);
        return c;
    }

private:
    void Flush()
    {
        if (line_.empty())
            return;
        sink_(tag_ + line_);
        line_.clear();
    }

    Sink sink_;
    std::string tag_;
    std::string line_;
};
