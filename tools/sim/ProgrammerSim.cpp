// The simulated programmer's command handling.
#include "tools/sim/ProgrammerSim.h"

#include "platform/HexDigits.h"
#include "platform/TextCase.h"

namespace {

// Answers the programmer's command lines from a model of one chip: its cells, voltage byte, lock
// level and the address of the last accepted block. HandleLine checks the sum at the end of a
// line, then passes the text without that sum to the code for its command, which gives back a
// reply or an I# error. Writes have to follow one another, and lastWrite_ carries that state from
// one call to the next. Taking the chip out sets a flag and leaves its type and cells in place, so
// address checks still go by the last chip.
const std::vector<SimChipType> Chips = {
    {"AT89C51", 0x51, 4096, true, 0xFF},    {"AT89C52", 0x52, 8192, true, 0xFF},
    {"AT89C1051", 0x11, 1024, false, 0xFF}, {"AT89C2051", 0x21, 2048, false, 0xFF},
    {"AT89LV51", 0x61, 4096, true, 0x05},   {"AT89LV52", 0x62, 8192, true, 0x05},
};

std::string Hex(unsigned value, int digits)
{
    std::string text;
    AppendHexDigits(text, value, digits);
    return text;
}

// The value of a field of hex digits (either case), or -1.
int HexField(const std::string& text, size_t at, size_t length)
{
    // A field running past the end gives -1 instead of a read beyond the text. HandleLine counts
    // on this when it parses the parameter before it checks the length.
    if (at + length > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + length; ++i) {
        const int digit = CapitalHexDigitValue(UpCase(text[i]));
        if (digit < 0)
            return -1;
        // "1F" gives 1, then 1 * 16 + 15 = 31. The longest field used here has four digits, so the
        // value stays within FFFFh.
        value = value * 16 + digit;
    }
    return value;
}

std::string Error(int code)
{
    return "I#" + Hex(static_cast<unsigned>(code), 2);
}

} // namespace

const std::vector<SimChipType>& SimChips()
{
    return Chips;
}

// The pointer leads into Chips, a constant that lives as long as the program, so a caller may keep
// it.
const SimChipType* FindSimChip(const std::string& name)
{
    for (const SimChipType& chip : Chips)
        if (SameIgnoringCase(chip.Name, name)) // the whole name: a NUL ends no word here
            return &chip;
    return nullptr;
}

ProgrammerSim::ProgrammerSim(const SimChipType& chip)
    : chip_(chip), memory_(static_cast<size_t>(chip.Size), 0xFF), voltage_(chip.VoltageByte)
{
}

// Adds the characters as unsigned bytes and keeps the low 16 bits: "OT" is 4Fh + 54h = A3h, which
// gives 00A3.
std::string ProgrammerSim::Checksum(const std::string& text)
{
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<uint8_t>(c);
    return Hex(sum & 0xFFFF, 4);
}

bool ProgrammerSim::VoltageFits(int param) const
{
    // Bit 1 of the parameter asks for 12 V; a 5-volt part wants it clear.
    bool wants12 = (param & 0x02) != 0;
    // A voltage byte other than 05h counts as 12 V. With FFh, parameters 02 and 03 fit and 00 and
    // 01 do not; with 05h it is the other way round.
    return wants12 == (voltage_ != 0x05);
}

std::string ProgrammerSim::HandleLine(const std::string& line)
{
    // Two command letters and four sum digits are the least a line needs; this also keeps size() -
    // 4 from wrapping below zero.
    if (line.size() < 6)
        return Error(0);
    std::string text = line.substr(0, line.size() - 4);
    int given = HexField(line, line.size() - 4, 4);
    // Compared as numbers, so a sum in lower-case digits is accepted too. "OT00A3" passes.
    if (given < 0 || given != HexField(Checksum(text), 0, 4))
        return Error(2);
    std::string command = text.substr(0, 2);
    if (command == "OT" && text.size() == 2) {
        // From -1 the next block in succession would be 63, which is no multiple of 64, so writing
        // has to start again at 0000.
        lastWrite_ = -1;
        return version_;
    }
    if (command == "OS" && text.size() == 4 && HexField(text, 2, 2) >= 0) {
        // Any parameter, FF (no processor chosen) included: the signature is read
        // the same way for every type.
        lastWrite_ = -1;
        if (!present_)
            return "ISFFFFFF"; // manufacturer, device and voltage byte as floating lines read
        return "IS1E" + Hex(chip_.DeviceCode, 2) + Hex(voltage_, 2);
    }
    // Every other command carries a parameter 00-03.
    int param = HexField(text, 2, 2);
    if (text.size() < 4 || param < 0 || param > 3)
        return Error(0);
    if (command == "OR")
        return Read(text);
    if (command == "OW")
        return Write(text);
    // The length is checked here because Erase does not look at it; Read, Write and Lock check
    // their own.
    if (command == "OZ" && text.size() == 4)
        return Erase(text);
    if (command == "OL")
        return Lock(text);
    return Error(0);
}

std::string ProgrammerSim::Read(const std::string& text)
{
    if (text.size() != 8)
        return Error(0);
    int address = HexField(text, 4, 4);
    // The chip sizes are multiples of 64, so an aligned address below the size leaves room for a
    // whole block: with 1024 bytes the last one is 960 (03C0).
    if (address < 0 || address % 64 != 0 || address >= chip_.Size)
        return Error(5);
    // Written in place: "IR", the address and 64 bytes; then the sum of all that.
    std::string reply(2 + 4 + 2 * 64, '\0');
    reply.reserve(reply.size() + 4);
    reply[0] = 'I';
    reply[1] = 'R';
    char* out = PutHexDigits(reply.data() + 2, static_cast<unsigned>(address), 4);
    // The empty socket is tested before the lock level, because RemoveChip leaves the old level
    // standing.
    for (int j = 0; j < 64; ++j)
        out = PutHexDigits(out,
                           !present_         ? 0xFF
                           : lockLevel_ >= 2 ? 0x00
                                             : memory_[static_cast<size_t>(address + j)],
                           2);
    reply += Checksum(reply);
    return reply;
}

std::string ProgrammerSim::Write(const std::string& text)
{
    if (text.size() != 2 + 2 + 4 + 128)
        return Error(3);
    int param = HexField(text, 2, 2);
    int address = HexField(text, 4, 4);
    if (address < 0 || address % 64 != 0 || address >= chip_.Size)
        return Error(5);
    // Blocks come in order from 0000; the same block again is a resend.
    if (address != 0 && address != lastWrite_ + 64 && address != lastWrite_)
        return Error(5);
    // All 64 fields are checked before a cell changes, so a bad digit leaves the chip as it was
    // and the conversion below never meets -1.
    for (int j = 0; j < 64; ++j)
        if (HexField(text, 8 + 2 * static_cast<size_t>(j), 2) < 0)
            return Error(1);
    if (!VoltageFits(param))
        return Error(4);
    if (!present_)
        return WriteToEmptySocket(text, address);
    if (lockLevel_ >= 1)
        return Error(6) + Hex(static_cast<unsigned>(address), 4);
    for (int j = 0; j < 64; ++j) {
        uint8_t wanted = static_cast<uint8_t>(HexField(text, 8 + 2 * static_cast<size_t>(j), 2));
        uint8_t& cell = memory_[static_cast<size_t>(address + j)];
        if (cell == wanted)
            continue;
        // A cell can change only from FFh: one holding 55h accepts 55h again but refuses 54h.
        // Cells before it in the block keep their new values, and lastWrite_ does not advance.
        if (cell != 0xFF)
            return Error(6) + Hex(static_cast<unsigned>(address + j), 4);
        cell = wanted;
    }
    // Moved on only when the whole block is in. After 0000, the addresses accepted are 0000 again
    // and 0040.
    lastWrite_ = address;
    return "IO" + Hex(static_cast<unsigned>(address), 4);
}

// Nothing takes the data: only FFh reads back as written.
std::string ProgrammerSim::WriteToEmptySocket(const std::string& text, int address)
{
    for (int j = 0; j < 64; ++j)
        if (HexField(text, 8 + 2 * static_cast<size_t>(j), 2) != 0xFF)
            return Error(6) + Hex(static_cast<unsigned>(address + j), 4);
    lastWrite_ = address;
    return "IO" + Hex(static_cast<unsigned>(address), 4);
}

std::string ProgrammerSim::Erase(const std::string& text)
{
    if (!VoltageFits(HexField(text, 2, 2)))
        return Error(4);
    memory_.assign(memory_.size(), 0xFF);
    lockLevel_ = 0;
    lastWrite_ = -1;
    return "IO";
}

std::string ProgrammerSim::Lock(const std::string& text)
{
    if (text.size() != 6)
        return Error(0);
    int step = HexField(text, 4, 2);
    int highest = chip_.Group51 ? 3 : 2;
    // The lower bound also catches the -1 of a field that is not hex.
    if (step < 1 || step > highest)
        return Error(7);
    if (!VoltageFits(HexField(text, 2, 2)))
        return Error(4);
    // A step below the present level answers IO without effect: after step 2, step 1 leaves the
    // level at 2.
    if (step > lockLevel_)
        lockLevel_ = step;
    return "IO";
}

void ProgrammerSim::RemoveChip()
{
    present_ = false;
    lastWrite_ = -1;
}

void ProgrammerSim::InsertChip(const SimChipType& chip, std::vector<uint8_t> contents)
{
    chip_ = chip;
    // Read and Write index memory_ after checking the address against chip_.Size alone, so the two
    // sizes must agree.
    contents.resize(static_cast<size_t>(chip.Size), 0xFF);
    memory_ = std::move(contents);
    voltage_ = chip.VoltageByte;
    lockLevel_ = 0;
    lastWrite_ = -1;
    present_ = true;
}
