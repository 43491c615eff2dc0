// The chips of one port, one after the other: each run through the operation
// sequence, logged, and (with --repeat) given a result line, then the wait for
// the next chip: Enter on a terminal, or with --auto-detect the socket watched
// until the chip there is taken out and the next one of the type put in, each
// change seen in a few polls in a row. The tally gives the summary and the exit
// code: 0 when every chip passed, else the code of the first that failed.
#pragma once

#include "cli/ExitCode.h"

#include <map>
#include <string>

class OperationSequence;
class SharedRun;
class TerminalUserInterface;

struct ChipTally {
    int Chips = 0;
    int Passed = 0;
    std::map<std::string, int> Failed; // by reason
    double Seconds = 0;                // for all chips, without the waits
    ExitCode First = ExitCode::Success;

    // "12 chips: 11 passed, 1 failed (differences 1); 2.4 s per chip"
    std::string Summary() const;
};

class ProductionLoop {
public:
    // How the next chip is waited for.
    enum class Wait : unsigned char { Once, Prompt, AutoDetect, None };

    ProductionLoop(SharedRun& shared, OperationSequence& sequence, TerminalUserInterface& ui, std::string portTag,
                   Wait wait);

    ExitCode Run();
    const ChipTally& Tally() const { return tally_; }
    // Why a chip failed, in a word or two ("differences").
    static std::string Reason(ExitCode code);

private:
    ExitCode OneChip(int number);
    // False when the loop ends instead (q, Ctrl-C, the programmer gone).
    bool NextChip();
    bool Watch(bool wantExpected);
    // False when Ctrl-C ends the wait for a database that went away.
    bool AwaitDatabase();

    SharedRun& shared_;
    OperationSequence& sequence_;
    TerminalUserInterface& ui_;
    std::string portTag_;
    Wait wait_;
    ChipTally tally_;
    bool stopped_ = false; // the programmer stopped answering while watched
};
