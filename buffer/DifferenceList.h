// The list of differences a comparison of the processor with the buffer leaves in
// COMP.TMP, lines ended by CR LF:
//
//   ADDRESS : BUFFER :   µC :      the header, string 13009
//   ─────────────────────────      25 bytes C4h
//   0010      3C        41         one line per difference: address, six spaces,
//                                  the buffer's byte, eight spaces, and the two
//                                  characters the processor sent, as they came
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "buffer/DumpFile.h"

inline constexpr int DifferenceHeaderString = 13009;
inline constexpr int DifferenceRuleLength = 25;
inline constexpr int DifferenceLineLength = 22;

// The 22 characters of one difference line (no line end). `twoChars` are the
// processor's characters as received; fewer than two are padded with spaces.
std::string DifferenceLine(int address, uint8_t bufferByte, std::string_view twoChars);

// The header line (User().Text(13009)) and the rule, each with CR LF.
std::string DifferenceHeader();

// COMP.TMP being built: the header and rule, then one line per Add.
class DifferenceList {
public:
    DifferenceList();

    void Add(int address, uint8_t bufferByte, std::string_view twoChars);
    int Count() const { return count_; }
    const std::string& Text() const { return text_; }

    // Replaces the file atomically with the list so far (call it at the start of a
    // comparison for the header-only file, and again at the end). False when it
    // could not be written; the old file then stays as it was. Shows no message.
    bool Write(const std::string& fileName = DifferenceListName) const;

private:
    std::string text_;
    int count_ = 0;
};
