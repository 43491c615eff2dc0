// A ring of bytes of a fixed size: the receive and the transmit ring of a port.
// A position advances by one after each byte and wraps from the end to the start;
// the ring is full when its count equals its size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class ByteRing {
public:
    ByteRing() = default;
    explicit ByteRing(size_t size) : data_(size) {}

    size_t Size() const { return data_.size(); }
    size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    bool Full() const { return count_ == data_.size(); }

    // False (nothing stored) when the ring is full.
    bool Put(uint8_t byte)
    {
        if (Full())
            return false;
        data_[write_] = byte;
        write_ = Next(write_);
        ++count_;
        return true;
    }
    // Stores as many of `length` bytes as there is room for, in at most two
    // copies (up to the wrap, then from the start); returns how many.
    size_t Put(const uint8_t* bytes, size_t length)
    {
        size_t stored = 0;
        while (stored < length && !Full()) {
            size_t piece = std::min({length - stored, data_.size() - count_, data_.size() - write_});
            std::memcpy(data_.data() + write_, bytes + stored, piece);
            write_ = (write_ + piece) % data_.size();
            count_ += piece;
            stored += piece;
        }
        return stored;
    }
    // False when the ring is empty.
    bool Take(uint8_t& byte)
    {
        if (Empty())
            return false;
        byte = data_[read_];
        read_ = Next(read_);
        --count_;
        return true;
    }
    // The bytes from the read position up to the wrap or the write position,
    // in one piece, for handing them to the device.
    const uint8_t* Front(size_t& length) const
    {
        length = count_ == 0 ? 0 : (read_ < write_ ? write_ - read_ : data_.size() - read_);
        return data_.data() + read_;
    }
    void Drop(size_t length)
    {
        if (length > count_)
            length = count_;
        read_ = (read_ + length) % (data_.empty() ? 1 : data_.size());
        count_ -= length;
    }
    void Clear() { read_ = write_ = count_ = 0; }

private:
    size_t Next(size_t position) const { return position + 1 == data_.size() ? 0 : position + 1; }

    std::vector<uint8_t> data_;
    size_t read_ = 0;
    size_t write_ = 0;
    size_t count_ = 0;
};
