// How the chip operations and the file loaders talk to the user of vel52-cli: the
// program's own messages on standard error (CR as a line break, converted to
// UTF-8), questions answered by the command line's options, asked only when
// standard input and standard error are both terminals, progress as a bar on a terminal or as plain
// "NN%" lines elsewhere, and Ctrl-C seen as Esc. After a stop nothing more is
// asked, and the line's lost replies are not shown: the run reports the stop.
//
// Everything shown during one step (one call of a chip operation or a loader) is
// also looked at for why the step failed, so the run can end with the exit code
// of that failure.
#pragma once

#include "cli/ExitCode.h"
#include "userport/UserInterface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>

struct TerminalIo {
    std::ostream* Messages = nullptr; // standard error
    bool MessagesOnTerminal = false;  // a bar instead of "NN%" lines
    bool ResultsOnTerminal = false;   // the results' stream shows on a terminal too
    int Width = 80;
    bool CanAsk = false; // standard input and standard error are terminals
    std::function<bool(std::string& line)> ReadAnswer;
    std::function<unsigned()> InterruptCount;    // Ctrl-C presses so far
    std::function<uint64_t()> NowMs;             // for the elapsed time of a bar
    std::function<std::string(int number)> Text; // the numbered texts, Kamenický
    // A port of a gang on a terminal: its line in the gang's display takes the
    // place of the bar or the "NN%" lines, and shows each chip's outcome.
    std::function<void(const std::string& operation, int percent)> Progress;
    std::function<void(const std::string& outcome)> ChipDone;
};

// Numbered texts this front end uses besides those of the link.
namespace CliText {
inline constexpr int Yes = 2100;
inline constexpr int No = 2101;
inline constexpr int Warning = 2110;
inline constexpr int Error = 2111;
inline constexpr int Working = 2152;
inline constexpr int CannotFindFile = 13058;
inline constexpr int InvalidHexFormat = 13060;
inline constexpr int BeyondBuffer = 13062;
inline constexpr int CheckingHex = 13065;
// Stands for every programmer error message (13100-13107 and codes beyond).
inline constexpr int ProgrammerError = -1;
// The identification's refusal of an empty socket (a text of the line layer's own).
inline constexpr int NoChip = -2;
} // namespace CliText

class TerminalUserInterface final : public UserInterface {
public:
    TerminalUserInterface(TerminalIo io, bool quiet);

    std::string Text(int number) override;
    // The same for the terminal: UTF-8, CR as a line break.
    std::string TextUtf8(int number) { return ToTerminal(Text(number)); }
    static std::string ToTerminal(const std::string& kamenicky);
    uint16_t MessageBox(const std::string& text, uint16_t flags) override;
    void OpenWaitNotice(const std::string& text) override;
    void CloseWaitNotice() override;
    void OpenProgress(const std::string& title) override;
    void OpenWorking() override;
    void SetProgress(int percent) override;
    void CloseProgress() override;
    bool EscPressed() override;
    // After Ctrl-C (SIGTERM, SIGHUP, a closed pipe) no further step begins: no
    // lock step after a stop, whatever the sequence still had to do.
    bool StopRequested() override { return Interrupted(); }
    int ChooseLockBits(LockDialog) override { return -1; } // the command line chose

    // --- the command line's answers ----------------------------------------------
    // The question of that number gets this answer without being asked. With a
    // reason the question is shown with its answer and the reason; without one it
    // is not shown at all (a confirmation the command line has given already).
    void PreAnswer(int number, uint16_t answer, std::string reason = {});
    // Printed after a question of that number that was refused (how to go on).
    void SetHint(int number, std::string hint);
    // Messages of that number are noted but not shown: the caller says it better.
    void Mute(int number);
    // A line shown before the message of a number, when it gives one (UTF-8).
    void SetDetail(std::function<std::string(int number)> detail) { detail_ = std::move(detail); }

    // --- steps --------------------------------------------------------------------
    // Starts a step; its messages are shown after the context ("prog.hex: ").
    void BeginStep(std::string context = {});
    // Ends it: a progress bar is completed to 100% when the step succeeded.
    void EndStep(bool success);
    // Why the step failed, by the messages it showed; nothing when they do not say.
    std::optional<ExitCode> StepFailure() const { return failure_; }
    bool StepShowed(int number) const { return shown_.count(number) != 0; }
    // Whether the step said anything (a question answered unseen does not count).
    bool StepShowedAnything() const { return spoke_; }
    bool Interrupted() const;
    // Ctrl-C (SIGTERM, SIGHUP) seen so far, for the line's waits.
    unsigned InterruptCount() const { return io_.InterruptCount ? io_.InterruptCount() : 0; }

    // --- the front end's own lines (UTF-8) -----------------------------------------
    void Error(const std::string& text);
    void Warning(const std::string& text);
    void Note(const std::string& text);
    // A chip's result line ("Chip 3: passed, 1.2 s"), shown as a note.
    void ChipResult(int number, const std::string& outcome);
    // Shows the prompt (on a terminal only: CanAsk) and reads the answer line;
    // false when there is no terminal, or on end of input or Ctrl-C.
    bool AskLine(const std::string& prompt, std::string& answer);
    bool CanAsk() const { return io_.CanAsk && io_.ReadAnswer; }

private:
    int Identify(const std::string& text);
    bool SaidByTheStop(int number) const;
    static uint16_t Refusal(uint16_t flags);
    uint16_t Answer(int number, const std::string& text, uint16_t flags);
    void Classify(int number, uint16_t answer);
    void Print(const std::string& prefix, const std::string& utf8Text);
    enum class LineEnd : uint8_t { Newline, None };
    void PrintMessage(uint16_t flags, const std::string& text, const std::string& tail, LineEnd end = LineEnd::Newline);
    std::string Prefix(uint16_t flags);
    std::string Word(int number, const char* fallback);
    void CompleteProgress();
    void EndBarLine();
    void DrawBar();
    void Fail(ExitCode code);

    TerminalIo io_;
    bool quiet_;
    std::map<int, std::pair<uint16_t, std::string>> preAnswers_;
    std::map<int, std::string> hints_;
    std::set<int> muted_;
    std::function<std::string(int)> detail_;

    std::string context_;
    std::set<int> shown_;
    bool spoke_ = false;
    std::optional<ExitCode> failure_;
    unsigned interruptsSeen_ = 0;

    // Progress of the step: a bar on the current line, or the decades printed.
    bool progressShown_ = false;
    bool progressClosed_ = false; // closed by the operation, the step not ended yet
    bool barOnLine_ = false;
    bool noticeOnLine_ = false; // a wait notice stands on the current line
    std::string title_;
    int percent_ = 0;
    int decadePrinted_ = 0;
    uint64_t startMs_ = 0;
};
