// Overlapping records with different data, for the strict record checks.
#include "buffer/OverlapCheck.h"

#include "platform/HexDigits.h"

OverlapCheck::OverlapCheck() : lineOf_(BufferSize, 0)
{
    record_.reserve(256); // the most data bytes a record of either format holds
}

void OverlapCheck::BeginRecord(int line)
{
    line_ = line;
    record_.clear();
}

void OverlapCheck::Add(uint64_t address, uint8_t value)
{
    if (address < static_cast<uint64_t>(BufferSize))
        record_.push_back({static_cast<uint16_t>(address), value});
}

// The first byte of the record that another line wrote with another value;
// record_.size() when there is none.
size_t OverlapCheck::FirstConflict() const
{
    for (size_t i = 0; i < record_.size(); ++i) {
        const Written& w = record_[i];
        if (lineOf_[w.Address] != 0 && lineOf_[w.Address] != line_ && value_[w.Address] != w.Value)
            return i;
    }
    return record_.size();
}

// The run of the record's bytes around `at` that lie over the same earlier line:
// the user sees the whole overlap, not just its first differing byte.
std::string OverlapCheck::ConflictCause(size_t at) const
{
    const int other = lineOf_[record_[at].Address];
    auto over = [&](size_t i) { return lineOf_[record_[i].Address] == other; };
    auto nextFollows = [&](size_t i) { return record_[i].Address + 1 == record_[i + 1].Address; };
    size_t first = at, last = at;
    while (first > 0 && over(first - 1) && nextFollows(first - 1))
        --first;
    while (last + 1 < record_.size() && over(last + 1) && nextFollows(last))
        ++last;
    std::string cause = "writes ";
    AppendHexDigits(cause, record_[first].Address, 4);
    cause += 'h';
    if (last != first) {
        cause += '-';
        AppendHexDigits(cause, record_[last].Address, 4);
        cause += 'h';
    }
    return cause + " over line " + std::to_string(other) + " with other data";
}

bool OverlapCheck::EndRecord(std::string& cause)
{
    if (size_t at = FirstConflict(); at < record_.size()) {
        cause = ConflictCause(at);
        return false;
    }
    for (const Written& w : record_) {
        lineOf_[w.Address] = line_;
        value_[w.Address] = w.Value;
    }
    return true;
}
