// The programmer as the simulator plays it: the chip in the socket and the answer
// to each command line. No I/O here (the simulator's main does the line, the
// pacing and the faults), so the model is easy to test and to fuzz.
//
// Replies (without their CR LF); position 1 is always "I":
//   OT            IOVEL10                      (the firmware version)
//   OS pp         IS mm dd vv                  manufacturer, device, voltage byte
//   OR pp aaaa    IR aaaa <64 bytes> ssss      138 characters, ssss = sum of the rest
//   OW pp aaaa .. IO aaaa                      block written
//   OZ pp         IO                           chip erased (lock bits too)
//   OL pp ss      IO                           lock step ss set
//   error         I# cc [aaaa]                 cc 00-07; 06 names the cell
//
// Errors: 00 unknown or malformed command, 01 a data byte that is not hex, 02 bad
// checksum, 03 write block of the wrong length, 04 the command's voltage bit does
// not fit the chip, 05 block address out of range or out of succession, 06 a cell
// that is not blank and holds another value (or a chip locked against writing),
// 07 lock step out of range.
//
// An empty socket: the programmer itself still answers (OT), but the chip's lines
// float to their pull-ups, so everything read from "the chip" is FFh, as a real
// programmer with no chip in its socket reads it:
//   OS            IS FF FF FF                  matches no chip type
//   OR            IR aaaa <64 x FF> ssss
//   OW            IO aaaa when every byte is FFh; otherwise I#06 and the first
//                 address of another value (the readback after programming shows FFh)
//   OZ, OL        IO                           nothing there to check
// The address ranges stay those of the last chip in the socket.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SimChipType {
    const char* Name;
    uint8_t DeviceCode;
    int Size;
    bool Group51;
    uint8_t VoltageByte; // 05h: programmed at 5 V; FFh: at 12 V
};

// The six types; nullptr for an unknown name (compared without regard to case).
const SimChipType* FindSimChip(const std::string& name);
const std::vector<SimChipType>& SimChips();

class ProgrammerSim {
public:
    explicit ProgrammerSim(const SimChipType& chip);

    // The reply to one received line (its line end removed).
    std::string HandleLine(const std::string& line);

    std::vector<uint8_t>& Memory() { return memory_; }
    const std::vector<uint8_t>& Memory() const { return memory_; }
    const SimChipType& Chip() const { return chip_; }
    void SetVersion(std::string version) { version_ = std::move(version); }
    void SetVoltageByte(uint8_t value) { voltage_ = value; }
    // Highest lock step set since the last erase (0: none). From step 1 on the chip
    // refuses writes; from step 2 on a read gives 00h for every byte.
    int LockLevel() const { return lockLevel_; }

    // Whether a command is a write (programming time) or an erase.
    static bool IsWrite(const std::string& line) { return line.rfind("OW", 0) == 0; }
    static bool IsErase(const std::string& line) { return line.rfind("OZ", 0) == 0; }

    static std::string Checksum(const std::string& text); // 4 capital hex digits

    // Takes the chip out of the socket (see the empty socket above).
    void RemoveChip();
    // Puts a chip of this type in, holding these contents (padded with FFh or cut
    // to the chip's size); its lock bits clear, its own voltage byte.
    void InsertChip(const SimChipType& chip, std::vector<uint8_t> contents);
    bool ChipPresent() const { return present_; }

private:
    std::string Read(const std::string& text);
    std::string Write(const std::string& text);
    std::string Erase(const std::string& text);
    std::string Lock(const std::string& text);
    std::string WriteToEmptySocket(const std::string& text, int address);
    bool VoltageFits(int param) const;

    SimChipType chip_;
    std::vector<uint8_t> memory_;
    std::string version_ = "IOVEL10";
    uint8_t voltage_;
    int lockLevel_ = 0;
    bool present_ = true;
    int lastWrite_ = -1; // address of the last block written, -1 before any
};
