// The programmer simulator as a serial device inside the program: the same model
// as vel52-sim (ProgrammerSim) behind the SerialDevice interface, for a program
// that cannot start another process (the browser edition). Bytes written reach
// the programmer at the line's pace, its replies come back at that pace after
// the programming or erase time, all measured on TheClock().
//
// Options, as vel52-sim takes them: --chip NAME, --blank, --fast,
// --program-ms N, --erase-ms N.
#pragma once

#include "platform/SerialDevice.h"
#include "tools/sim/ProgrammerSim.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

class SimDevice final : public SerialDevice {
public:
    struct Options {
        const SimChipType* Chip = nullptr; // nullptr: AT89C51
        bool Fast = false;                 // no pacing, no programming time
        std::optional<int> ProgramMs;      // per 64-byte block (default 15)
        std::optional<int> EraseMs;        // default 20
    };

    // The options of the words, or the word that is wrong in `error`.
    static std::optional<Options> ParseOptions(const std::vector<std::string>& words, std::string& error);
    // A device over a new simulator; a refusal when the options are wrong.
    static SerialOpenResult Start(const std::vector<std::string>& words);

    explicit SimDevice(const Options& options);

    size_t Read(uint8_t* data, size_t size) override;
    size_t Write(const uint8_t* data, size_t size) override;
    WaitResult Wait(bool wantRoom, uint64_t deadlineMs) override;
    bool HungUp() const override { return false; }
    bool Configure(const SerialLineSettings& settings) override;
    void DiscardInput() override;
    std::string Name() const override { return "simulator"; }
    // The model, for a page that shows or changes the chip in the socket.
    ProgrammerSim& Programmer() { return sim_; }

private:
    struct PendingByte {
        uint8_t Byte;
        uint64_t ReadyUs; // when it has arrived at the program's end
    };

    uint64_t NowUs() const;
    void Answer(const std::string& line, uint64_t arrivedUs);
    // When the reply under way has arrived whole (or the next byte, when none is).
    uint64_t ReplyCompleteUs() const;

    ProgrammerSim sim_;
    uint64_t charUs_;
    uint64_t programUs_;
    uint64_t eraseUs_;
    std::string partial_;        // the command line coming in
    uint64_t receiveFreeUs_ = 0; // when the programmer's receiver is free again
    uint64_t sendFreeUs_ = 0;    // when its transmitter is free again
    std::deque<PendingByte> outgoing_;
};
