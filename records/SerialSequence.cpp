// Serial numbers reserved in the database.
#include "records/SerialSequence.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Accepts plain decimal digits only, and leaves number alone on failure. The digit test comes
// first because strtoull would skip blanks and take a sign, turning "-1" into
// 18446744073709551615.
bool ToNumber(const std::string& text, uint64_t& number)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number. Overflow is possible: a numeric(20) column holds values above the
    // 64-bit limit.
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return false;
    number = value;
    return true;
}

} // namespace

// A step of 0 would hand out the same number again and again, so it becomes 1.
SerialSequence::SerialSequence(RecordDatabase& database, std::string name, uint64_t start, uint64_t step)
    : database_(database), name_(std::move(name)), start_(start), step_(step == 0 ? 1 : step)
{
}

bool SerialSequence::Open(std::string& error)
{
    PgResult result;
    // $2 fills both first_number and next_number, so the start itself is the first number given.
    // When the name exists, nothing is changed and the call still succeeds.
    return database_.Exec("INSERT INTO vel52_serial_sequences (name, first_number, step, next_number) "
                          "VALUES ($1, $2, $3, $2) ON CONFLICT (name) DO NOTHING",
                          {name_, std::to_string(start_), std::to_string(step_)}, result, error);
}

bool SerialSequence::Reserve(uint64_t largest, uint64_t& number, std::string& error)
{
    PgResult result;
    // The limit check and the move are one statement, so no other bench can come between them.
    // RETURNING sees the updated row, hence the subtraction: with next_number 100 and step 2 the
    // row moves to 102 and 100 is returned. A number equal to largest is still given.
    if (!database_.Exec("UPDATE vel52_serial_sequences SET next_number = next_number + $2, last_reserved = now() "
                        "WHERE name = $1 AND next_number <= $3 RETURNING next_number - $2",
                        {name_, std::to_string(step_), std::to_string(largest)}, result, error))
        return false;
    if (result.Rows() == 1)
        return ToNumber(result.Value(0, 0), number) || (error = "the database gave no serial number", false);
    // No row updated means either that the limit is passed or that the sequence is gone. Peek
    // tells them apart: for a missing row its own error stands.
    uint64_t next = 0;
    if (!Peek(next, error))
        return false;
    error = "serial number " + std::to_string(next) + " of sequence \"" + name_ +
            "\" is past the largest a chip can carry in this format (" + std::to_string(largest) + ")";
    return false;
}

bool SerialSequence::Peek(uint64_t& number, std::string& error)
{
    PgResult result;
    if (!database_.Exec("SELECT next_number FROM vel52_serial_sequences WHERE name = $1", {name_}, result, error))
        return false;
    if (result.Rows() != 1) {
        error = "the serial number sequence \"" + name_ + "\" is not in the database (was it deleted?)";
        return false;
    }
    if (!ToNumber(result.Value(0, 0), number)) {
        error =
            "the serial number sequence \"" + name_ + "\" holds " + result.Value(0, 0) + ", past the largest number";
        return false;
    }
    return true;
}
