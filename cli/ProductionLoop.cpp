// The production loop of one port.
#include "cli/ProductionLoop.h"

#include "cli/OperationSequence.h"
#include "cli/SharedRun.h"
#include "cli/Terminal.h"
#include "cli/TerminalUserInterface.h"
#include "link/Processor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// A database that went away is tried again after 1 s, then twice as long each
// time up to this: a server restarted is found soon, one down for long is not
// asked too often.
constexpr auto LongestDatabaseWait = std::chrono::seconds(16);
// A wait ends this soon after Ctrl-C.
constexpr auto WaitSlice = std::chrono::milliseconds(100);

// A few signature exchanges a second: quick enough for a hand at the socket.
constexpr auto PollInterval = std::chrono::milliseconds(300);
// A change of the socket counts once this many polls in a row have seen it: one
// reply damaged on the line, or a chip rocking in its socket, is no new chip.
// The programmer is given up when it stays silent as long.
constexpr int AgreeingPolls = 3;

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// The status the run ends with when this code ends it: a stop is 128 + the
// signal that asked for it, as the shell reports a signal (SIGTERM 143, not the
// 130 of Ctrl-C), and the log promises the code the chip alone would give.
int RunExitStatus(ExitCode code)
{
    return code == ExitCode::Interrupted ? 128 + Terminal::InterruptSignal() : ExitStatus(code);
}

// Whether one poll saw what a watch waits for.
bool Shows(OperationSequence::Socket socket, bool wantExpected)
{
    using Socket = OperationSequence::Socket;
    switch (socket) {
    case Socket::Expected: return wantExpected;
    case Socket::Other:
    case Socket::Empty: return !wantExpected;
    case Socket::Unreadable:
    case Socket::NoAnswer: break;
    }
    return false;
}

} // namespace

std::string ChipTally::Summary() const
{
    std::string text = std::to_string(Chips) + (Chips == 1 ? " chip: " : " chips: ") + std::to_string(Passed) +
                       " passed, " + std::to_string(Chips - Passed) + " failed";
    if (!Failed.empty()) {
        std::string reasons;
        for (const auto& [reason, count] : Failed)
            reasons += (reasons.empty() ? "" : ", ") + reason + " " + std::to_string(count);
        text += " (" + reasons + ")";
    }
    if (Chips > 0)
        text += "; " + SecondsText(Seconds / Chips) + " per chip";
    return text;
}

ProductionLoop::ProductionLoop(SharedRun& shared, OperationSequence& sequence, TerminalUserInterface& ui,
                               std::string portTag, Wait wait)
    : shared_(shared), sequence_(sequence), ui_(ui), portTag_(std::move(portTag)), wait_(wait)
{
}

// The text is also the key under which the tally counts failures, so two codes given the same text
// would be counted together.
std::string ProductionLoop::Reason(ExitCode code)
{
    switch (code) {
    case ExitCode::Success: return "passed";
    case ExitCode::Usage: return "refused";
    case ExitCode::File: return "file error";
    case ExitCode::NoCommunication: return "no answer";
    case ExitCode::WrongProgrammer: return "wrong programmer or chip";
    case ExitCode::Mismatch: return "differences or not blank";
    case ExitCode::ProgrammerError: return "programmer error";
    case ExitCode::Interrupted: return "interrupted";
    }
    return "failed";
}

ExitCode ProductionLoop::Run()
{
    const int count = shared_.Options().Count.value_or(0);
    for (int number = 1;; ++number) {
        if (wait_ == Wait::AutoDetect && number == 1 && !Watch(true))
            break;
        ExitCode code = OneChip(number);
        // A chip stopped by Ctrl-C, or a line lost, ends the loop; a database
        // that went away is waited for.
        bool databaseLost = code == ExitCode::File && shared_.DatabaseLost();
        if (wait_ == Wait::Once || code == ExitCode::Interrupted || (code == ExitCode::File && !databaseLost) ||
            ui_.Interrupted())
            break;
        if (count > 0 && number >= count)
            break;
        if (databaseLost && !AwaitDatabase())
            break;
        if (!NextChip())
            break;
    }
    if (stopped_ && tally_.First == ExitCode::Success)
        tally_.First = ExitCode::NoCommunication;
    return tally_.First;
}

ExitCode ProductionLoop::OneChip(int number)
{
    ChipRecord record;
    record.Port = portTag_;
    record.ChipType = shared_.Chip().Name;
    const CliOptions& options = shared_.Options();
    record.ImageName = !options.WriteFile.empty() ? options.WriteFile : options.VerifyFile;
    record.ImageCrc32 = shared_.ImageCrc32();
    auto start = std::chrono::steady_clock::now();
    ExitCode code = sequence_.Chip(record);
    record.ExitCode = RunExitStatus(code);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    record.Time = ProductionLog::Now();
    std::string error;
    if (!shared_.Log(record, error)) {
        ui_.Error(error);
        if (code == ExitCode::Success)
            code = ExitCode::File; // a chip the quality record does not know of
    }
    ++tally_.Chips;
    tally_.Seconds += took.count();
    if (code == ExitCode::Success)
        ++tally_.Passed;
    else {
        ++tally_.Failed[Reason(code)];
        if (tally_.First == ExitCode::Success)
            tally_.First = code;
    }
    if (wait_ != Wait::Once) {
        std::string outcome = code == ExitCode::Success ? std::string("passed")
                                                        : "FAILED (" + Reason(code) + ", exit code " +
                                                              std::to_string(RunExitStatus(code)) + ")";
        if (record.SerialNumber)
            outcome += ", serial " + std::to_string(*record.SerialNumber);
        ui_.ChipResult(number, outcome + ", " + SecondsText(took.count()));
    }
    return code;
}

bool ProductionLoop::NextChip()
{
    switch (wait_) {
    case Wait::Once: return false;
    case Wait::None: return true;
    // The chip just done must leave before the next is looked for; with the second wait alone it
    // would be found at once and programmed again.
    case Wait::AutoDetect: return Watch(false) && Watch(true);
    case Wait::Prompt: break;
    }
    std::string answer;
    if (!ui_.AskLine("Insert the next chip, Enter to program, q to stop: ", answer))
        return false;
    // An empty line, plain Enter, goes on like any other answer but q.
    return answer != "q" && answer != "Q";
}

// Polls the socket until the chip named is there (wantExpected) or until it is
// not (taken out, or another chip), each for AgreeingPolls polls in a row; a
// poll without a readable reply counts for neither and starts the run again.
// Ends early on Ctrl-C or a programmer that has gone silent.
bool ProductionLoop::Watch(bool wantExpected)
{
    if (wantExpected)
        ui_.Note("Waiting for the next " + std::string(shared_.Chip().Name) + " in the socket (Ctrl-C to stop)");
    int agreeing = 0;
    int silent = 0;
    for (;;) {
        if (ui_.Interrupted())
            return false;
        OperationSequence::Socket socket = sequence_.Look();
        silent = socket == OperationSequence::Socket::NoAnswer ? silent + 1 : 0;
        if (silent >= AgreeingPolls) {
            ui_.Error("the programmer on " + sequence_.PortShown() +
                      " stopped answering while waiting for the next chip");
            stopped_ = true;
            return false;
        }
        agreeing = Shows(socket, wantExpected) ? agreeing + 1 : 0;
        if (agreeing >= AgreeingPolls)
            return true;
        std::this_thread::sleep_for(PollInterval);
    }
}

// No chip is programmed while the database is away (its number could not be
// reserved, its row not kept): the loop tries to connect again with a growing
// pause, each a wait that Ctrl-C ends at once.
bool ProductionLoop::AwaitDatabase()
{
    std::chrono::milliseconds pause = std::chrono::seconds(1);
    for (;;) {
        std::string error;
        if (ui_.Interrupted())
            return false;
        if (shared_.ReconnectDatabases(error)) {
            ui_.Note("the database is back; going on");
            return true;
        }
        ui_.Warning(error + "; trying again in " + std::to_string(pause.count() / 1000) + " s (Ctrl-C to stop)");
        for (auto waited = std::chrono::milliseconds(0); waited < pause; waited += WaitSlice) {
            if (ui_.Interrupted())
                return false;
            std::this_thread::sleep_for(WaitSlice);
        }
        pause = std::min<std::chrono::milliseconds>(pause * 2, LongestDatabaseWait);
    }
}
