// What the readers of record files (Intel HEX, Motorola S-records) share: how
// strict their check is, where and why it refused a file, and the byte order mark
// an editor may put before the first record.
//
// The window program loads by the lenient rules (LenientRecords), its user
// looking at the buffer afterwards; the command line programs chips unattended
// and refuses what could be a cut or a mixed-up file (StrictRecords).
#pragma once

#include <string>
#include <string_view>

struct RecordStrictness {
    bool EndRequired = false;         // a file without its end record was cut short
    bool OverlapsRefused = false;     // two records giving one address different bytes
    bool UnknownTypesRefused = false; // a record type the format does not define
};

inline constexpr RecordStrictness LenientRecords{};
inline constexpr RecordStrictness StrictRecords{
    .EndRequired = true, .OverlapsRefused = true, .UnknownTypesRefused = true};

// The first problem of a refused file: its line (from 1; for a missing end
// record the line after the last) and the cause, e.g. "checksum 3F, expected 41".
struct RecordProblem {
    int Line = 0;
    std::string Cause;
};

// "line 4: checksum 3F, expected 41".
inline std::string RecordProblemText(const RecordProblem& problem)
{
    return "line " + std::to_string(problem.Line) + ": " + problem.Cause;
}

// The text after a UTF-8 byte order mark (EF BB BF) at its very start; the text
// itself when it has none. Editors on some systems save one before a HEX file's
// first colon; anywhere else it is a character like any other.
inline std::string_view SkipByteOrderMark(std::string_view text)
{
    constexpr std::string_view Mark = "\xEF\xBB\xBF";
    return text.substr(0, Mark.size()) == Mark ? text.substr(Mark.size()) : text;
}
