// Reading one block for an operation that reads (reading, verify, blank check):
// the exchange, the programmer's error, the address and length tests, and the
// tests that catch a reply damaged on the line.
//
//   read reply   positions 7-134    the data: hex digits only
//                positions 135-138  the 16-bit sum of positions 1-134, four hex
//                                   digits, as the command's own checksum
//
// A damaged reply is asked for again with the same command, up to three requests
// in all; when none passes (or nothing came), the user is asked whether to try
// again. Firmware that fills the sum positions some other way is recognised by its
// first replies: a reply without a valid sum that a second request of the same
// block repeats exactly turns the sum test off for the rest of the run.
#pragma once

#include <cstdint>
#include <string>

class LinkContext;

class BlockReader {
public:
    static constexpr int RequestsPerQuestion = 3;

    explicit BlockReader(LinkContext& link) : link_(link) {}

    // True with a checked reply; false when the operation stops (its message shown).
    bool Read(int address, std::string& reply);

private:
    enum class Fetch : uint8_t { Good, Stop, NoGoodReply };
    enum class SumUse : uint8_t { Unknown, Checked, Ignored };

    Fetch FetchGood(const std::string& command, int address, std::string& reply);
    bool Acceptable(const std::string& reply, std::string& unsummed);

    LinkContext& link_;
    SumUse sums_ = SumUse::Unknown; // for the whole run of one operation
};
