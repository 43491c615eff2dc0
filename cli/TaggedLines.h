// An output stream whose lines go out whole, each with a tag in front
// ("[sim#2] "), to a stream shared with other threads: the ports of a gang run
// write their messages and results through one each, so lines never mix.
#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

class TaggedLines final : public std::streambuf {
public:
    TaggedLines(std::ostream& target, std::mutex& targetMutex, std::string tag)
        : target_(target), mutex_(targetMutex), tag_(std::move(tag))
    {
    }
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
        std::lock_guard<std::mutex> hold(mutex_);
        target_ << tag_ << line_ << '\n' << std::flush;
        line_.clear();
    }

    std::ostream& target_;
    std::mutex& mutex_;
    std::string tag_;
    std::string line_;
};
