// The terminal user interface of vel52-cli.
#include "cli/TerminalUserInterface.h"

#include "link/Protocol.h"
#include "platform/Kamenicky.h"
#include "platform/TextCase.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// The messages that tell why a step failed.
constexpr int KnownTexts[] = {
    LinkText::NoCommunication,
    LinkText::SameContents,
    LinkText::ProcessorBlank,
    LinkText::WrongVersion,
    LinkText::NoCommunicationBlock,
    LinkText::ProgrammingInterrupted,
    LinkText::ReadingInterrupted,
    LinkText::InvalidBlockAddress,
    LinkText::BlockLengthMismatch,
    LinkText::CannotVerifyType,
    LinkText::EraseQuestion,
    LinkText::NoAnswer,
    LinkText::Erased,
    LinkText::LockBitsSet,
    LinkText::CannotWriteFile,
    CliText::CannotFindFile,
    CliText::InvalidHexFormat,
    CliText::BeyondBuffer,
};

// What an operation says when a reply did not come. After a stop the line's
// reads end early, on purpose: these then tell of the stop, not of the line.
constexpr int LostReplyTexts[] = {LinkText::NoCommunication, LinkText::NoCommunicationBlock, LinkText::NoAnswer};

constexpr size_t TitleWidth = 11; // "Programming": the bars of one run line up

// A progress title names Esc, which does nothing here: Ctrl-C stops.
std::string BarTitle(const std::string& kamenicky)
{
    std::string title = KamenickyToUtf8(kamenicky);
    std::replace(title.begin(), title.end(), '\r', ' ');
    // The note is cut off at the very end of the title and nowhere else. "Reading\r(Esc)" becomes
    // "Reading (Esc)", where 8 + 5 equals the size 13, and the space left behind goes in the loop
    // below.
    size_t esc = title.rfind("(Esc)");
    if (esc != std::string::npos && esc + 5 == title.size())
        title.erase(esc);
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    return title;
}

// Minutes and two-digit seconds, with the rest of the milliseconds dropped: 65000 gives "1:05".
// Hours are not split off, so 3600000 gives "60:00".
std::string Elapsed(uint64_t ms)
{
    uint64_t seconds = ms / 1000;
    std::string text = std::to_string(seconds / 60) + ":";
    if (seconds % 60 < 10)
        text += "0";
    return text + std::to_string(seconds % 60);
}

// Lines after the first are indented under the text after the prefix.
std::string Indented(const std::string& prefix, const std::string& text)
{
    std::string indent(prefix.size(), ' ');
    std::string shown = prefix;
    for (char c : text)
        shown += c == '\n' ? "\n" + indent : std::string(1, c);
    return shown;
}

// Blanks are trimmed at the end but not at the front, so "Yes " agrees and " yes" does not. An
// empty line is a no, as the prompt's [y/N] says.
bool IsYes(std::string answer)
{
    answer = LowerCase(answer);
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back())))
        answer.pop_back();
    return answer == "y" || answer == "yes";
}

} // namespace

TerminalUserInterface::TerminalUserInterface(TerminalIo io, bool quiet) : io_(std::move(io)), quiet_(quiet)
{
    // Stops counted before this object existed are not reported as an Esc press. Interrupted()
    // still sees them, since it compares the count with zero.
    interruptsSeen_ = io_.InterruptCount ? io_.InterruptCount() : 0;
}

std::string TerminalUserInterface::ToTerminal(const std::string& kamenicky)
{
    std::string text = KamenickyToUtf8(kamenicky);
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

std::string TerminalUserInterface::Text(int number)
{
    // Without a source of texts the result is empty: Identify() skips such a text and Word() takes
    // its fallback.
    return io_.Text ? io_.Text(number) : std::string();
}

// --- messages ---------------------------------------------------------------------------

int TerminalUserInterface::Identify(const std::string& text)
{
    // This text has no number in the list below, so it is compared directly.
    if (text == LinkWords::NoChip)
        return CliText::NoChip;
    for (int number : KnownTexts) {
        std::string known = Text(number);
        // A text that is missing comes back empty and must not match an empty message.
        if (!known.empty() && text == known)
            return number;
    }
    // Every programmer error begins with the first line of the first one.
    std::string first = Text(LinkText::ProgrammerError);
    size_t cr = first.find('\r');
    // The comparison takes in the CR, so a message whose first line merely starts with the same
    // words does not match.
    if (cr != std::string::npos && text.compare(0, cr + 1, first, 0, cr + 1) == 0)
        return CliText::ProgrammerError;
    return 0;
}

uint16_t TerminalUserInterface::MessageBox(const std::string& text, uint16_t flags)
{
    // Compared before any conversion: the message and the numbered texts are both still in
    // Kamenický here.
    int number = Identify(text);
    // A scan that announces its result has closed its progress window after the
    // last block: the bar is complete.
    if (progressClosed_ && (number == LinkText::SameContents || number == LinkText::ProcessorBlank))
        CompleteProgress();
    EndBarLine();
    // Noted even when the message is muted or left out below, so StepShowed() knows of it either
    // way.
    shown_.insert(number);
    bool unseen = SaidByTheStop(number);
    uint16_t answer = CmOK;
    if (flags & MfYesNoCancel) {
        answer = unseen ? Refusal(flags) : Answer(number, text, flags);
    } else {
        if (!muted_.count(number) && !unseen)
            PrintMessage(flags, text, {});
        if (!(flags & MfOKButton) && (flags & MfCancelButton))
            answer = CmCancel;
    }
    // Comes after the answer, because for some questions a Yes means that the step has not failed.
    Classify(number, answer);
    return answer;
}

bool TerminalUserInterface::SaidByTheStop(int number) const
{
    return Interrupted() &&
           std::find(std::begin(LostReplyTexts), std::end(LostReplyTexts), number) != std::end(LostReplyTexts);
}

uint16_t TerminalUserInterface::Refusal(uint16_t flags)
{
    // No is preferred when the box offers it; otherwise refusing means Cancel.
    return (flags & MfNoButton) ? CmNo : CmCancel;
}

// A prepared answer comes first, even after a stop. Next comes the refusal when nobody can be
// asked, and last the real question, where anything but a clear yes is a refusal.
uint16_t TerminalUserInterface::Answer(int number, const std::string& text, uint16_t flags)
{
    uint16_t refusal = Refusal(flags);
    std::string no = Word(CliText::No, "No");
    auto pre = preAnswers_.find(number);
    if (pre != preAnswers_.end()) {
        const auto& [answer, reason] = pre->second;
        // Without a reason nothing is printed, and StepShowedAnything() does not count the
        // question.
        if (!reason.empty()) {
            std::string word = answer == CmYes ? Word(CliText::Yes, "Yes") : no;
            PrintMessage(flags, text, " " + word + " (" + reason + ")");
        }
        return answer;
    }
    // The leading space lets the hint follow the refused answer on the same line. Printed on a
    // line of its own further down, it loses that space.
    std::string hint = hints_.count(number) ? " (" + hints_[number] + ")" : std::string();
    // After Ctrl-C the user wants out: nothing more is asked.
    if (Interrupted() || !io_.CanAsk || !io_.ReadAnswer) {
        PrintMessage(flags, text, " " + no + hint);
        return refusal;
    }
    PrintMessage(flags, text, " [y/N] ", LineEnd::None);
    std::string line;
    bool answered = io_.ReadAnswer(line);
    // No line end was typed, so the cursor still stands behind the prompt.
    if (!answered)
        *io_.Messages << "\n";
    // The stop is looked at once more: one that came while the user was typing turns a yes into a
    // refusal.
    if (answered && IsYes(line) && !Interrupted())
        return CmYes;
    if (!hint.empty())
        Print("", hint.substr(1));
    return refusal;
}

// Turns a message and its answer into the reason for the step's failure. A plain message is
// answered with CmOK, which is not CmYes, so a lost connection that is merely announced counts as
// a failure too.
void TerminalUserInterface::Classify(int number, uint16_t answer)
{
    switch (number) {
    case LinkText::NoCommunication:
    case LinkText::NoCommunicationBlock:
        if (answer != CmYes)
            Fail(ExitCode::NoCommunication);
        break;
    case LinkText::NoAnswer:
    case LinkText::InvalidBlockAddress:
    case LinkText::BlockLengthMismatch: Fail(ExitCode::NoCommunication); break;
    case LinkText::WrongVersion: Fail(ExitCode::WrongProgrammer); break;
    case LinkText::CannotVerifyType:
        if (answer != CmYes)
            Fail(ExitCode::WrongProgrammer);
        break;
    case CliText::NoChip: Fail(ExitCode::WrongProgrammer); break;
    case CliText::ProgrammerError: Fail(ExitCode::ProgrammerError); break;
    case LinkText::CannotWriteFile:
    case CliText::CannotFindFile:
    case CliText::InvalidHexFormat: Fail(ExitCode::File); break;
    // Anything else, including the 0 of an unknown text, leaves the reason open.
    default: break;
    }
}

void TerminalUserInterface::Fail(ExitCode code)
{
    // The first reason stays until BeginStep() clears it: NoAnswer followed by CannotWriteFile
    // ends as NoCommunication.
    if (!failure_)
        failure_ = code;
}

std::string TerminalUserInterface::Word(int number, const char* fallback)
{
    std::string word = KamenickyToUtf8(Text(number));
    // The texts may carry '~' marks inside a word: "~Y~es" becomes "Yes".
    word.erase(std::remove(word.begin(), word.end(), '~'), word.end());
    return word.empty() ? fallback : word;
}

std::string TerminalUserInterface::Prefix(uint16_t flags)
{
    switch (flags & MfKindMask) {
    case MfWarning: return Word(CliText::Warning, "Warning") + ": ";
    case MfError: return Word(CliText::Error, "Error") + ": ";
    default: return {};
    }
}

// The message with the kind in front, the context after it, and `tail` on its
// last line (a question's answer). A prompt ends without a line end, so the
// answer is typed behind it.
void TerminalUserInterface::PrintMessage(uint16_t flags, const std::string& text, const std::string& tail, LineEnd end)
{
    // The detail goes out through Print(), so it has its own line above the message, without the
    // kind or the context.
    if (detail_) {
        std::string detail = detail_(Identify(text));
        if (!detail.empty())
            Print("", detail);
    }
    // Set here and not in Print(), so notes and warnings of the front end do not count as
    // something the step said.
    spoke_ = true;
    std::string body = ToTerminal(text);
    if (!context_.empty())
        body = context_ + ": " + body;
    EndBarLine();
    *io_.Messages << Indented(Prefix(flags), body + tail) << (end == LineEnd::Newline ? "\n" : "") << std::flush;
}

void TerminalUserInterface::Print(const std::string& prefix, const std::string& utf8Text)
{
    EndBarLine();
    *io_.Messages << Indented(prefix, utf8Text) << "\n" << std::flush;
}

// Kept across steps, since BeginStep() does not clear it; a later call for the same number
// replaces the earlier one.
void TerminalUserInterface::PreAnswer(int number, uint16_t answer, std::string reason)
{
    preAnswers_[number] = {answer, std::move(reason)};
}

void TerminalUserInterface::SetHint(int number, std::string hint)
{
    hints_[number] = std::move(hint);
}

// Affects plain messages, not questions. A muted message is still noted and can still set the
// step's failure.
void TerminalUserInterface::Mute(int number)
{
    muted_.insert(number);
}

void TerminalUserInterface::Error(const std::string& text)
{
    Print(Word(CliText::Error, "Error") + ": ", text);
}

void TerminalUserInterface::Warning(const std::string& text)
{
    Print(Word(CliText::Warning, "Warning") + ": ", text);
}

void TerminalUserInterface::Note(const std::string& text)
{
    Print("", text);
}

void TerminalUserInterface::ChipResult(int number, const std::string& outcome)
{
    Note("Chip " + std::to_string(number) + ": " + outcome);
    if (io_.ChipDone)
        io_.ChipDone(outcome);
}

bool TerminalUserInterface::AskLine(const std::string& prompt, std::string& answer)
{
    if (!CanAsk())
        return false;
    EndBarLine();
    *io_.Messages << prompt << std::flush;
    return io_.ReadAnswer(answer);
}

// --- waiting and progress ------------------------------------------------------------------

// A wait notice is a passing line on a terminal, and not worth a line in a log.
void TerminalUserInterface::OpenWaitNotice(const std::string& text)
{
    if (quiet_ || !io_.MessagesOnTerminal)
        return;
    std::string line = KamenickyToUtf8(text);
    // A CR would send the cursor back to the start of the line and overwrite the notice with its
    // own second half.
    std::replace(line.begin(), line.end(), '\r', ' ');
    EndBarLine();
    *io_.Messages << line << std::flush;
    // Set after EndBarLine(), which clears it.
    noticeOnLine_ = true;
}

void TerminalUserInterface::CloseWaitNotice()
{
    // If a message came in between, EndBarLine() has already ended the notice's line, and erasing
    // now would hit another one.
    if (!noticeOnLine_)
        return;
    noticeOnLine_ = false;
    *io_.Messages << "\r\x1b[K" << std::flush;
}

void TerminalUserInterface::OpenProgress(const std::string& title)
{
    // With quiet_ set progressShown_ stays false, so the later progress calls do nothing either.
    if (quiet_)
        return;
    EndBarLine();
    progressShown_ = true;
    title_ = BarTitle(title);
    progressClosed_ = false;
    percent_ = 0;
    decadePrinted_ = 0;
    startMs_ = io_.NowMs ? io_.NowMs() : 0;
    if (io_.Progress)
        io_.Progress(title_, 0);
    else if (io_.MessagesOnTerminal)
        DrawBar();
    else
        *io_.Messages << title_ << "\n" << std::flush;
}

void TerminalUserInterface::OpenWorking()
{
    OpenProgress(Text(CliText::Working));
}

// In a log, 9, 12, 15 and 47 in turn print "10%" and "40%": a tenth is printed once, and those
// jumped over are left out.
void TerminalUserInterface::SetProgress(int percent)
{
    if (quiet_ || !progressShown_)
        return;
    int before = percent_;
    percent_ = std::clamp(percent, 0, 100);
    if (io_.Progress) {
        if (percent_ != before)
            io_.Progress(title_, percent_);
    } else if (io_.MessagesOnTerminal) {
        // Drawn even when the percentage is the same, so that the elapsed time moves on.
        DrawBar();
    } else if (percent_ / 10 > decadePrinted_) {
        // Plain lines for logs: at most one per tenth of the way.
        decadePrinted_ = percent_ / 10;
        *io_.Messages << decadePrinted_ * 10 << "%\n" << std::flush;
    }
}

// The bar stays on its line until the step ends, which completes it.
void TerminalUserInterface::CloseProgress()
{
    // progressShown_ stays set, so that CompleteProgress() can still fill the bar once the result
    // is known.
    progressClosed_ = progressShown_;
}

void TerminalUserInterface::CompleteProgress()
{
    // A second call does nothing: MessageBox() may have completed the bar before EndStep() comes
    // to it.
    if (!progressShown_ || quiet_)
        return;
    if (io_.Progress) {
        percent_ = 100;
        io_.Progress(title_, percent_);
    } else if (io_.MessagesOnTerminal) {
        percent_ = 100;
        DrawBar();
    } else if (decadePrinted_ < 10) {
        *io_.Messages << "100%\n" << std::flush;
    }
    decadePrinted_ = 10;
    progressShown_ = false;
    progressClosed_ = false;
}

//   Reading    [##############----------------]  45%  0:03
void TerminalUserInterface::DrawBar()
{
    std::string elapsed = Elapsed(io_.NowMs ? io_.NowMs() - startMs_ : 0);
    // What the row leaves for the bar. With 50 columns, an 11-character title and "0:03" it is 50
    // - 11 - 12 - 4 - 1 = 22; with 80 it is 52, held to 40.
    int room = io_.Width - static_cast<int>(std::max(title_.size(), TitleWidth)) - 1 - 3 - 6 - 2 -
               static_cast<int>(elapsed.size()) - 1;
    int barWidth = std::clamp(room, 10, 40);
    // Rounded down, so the bar is full at 100 and not before: 99 * 40 / 100 is 39. SetProgress()
    // keeps percent_ within 0 to 100, so neither part's length is negative.
    int filled = percent_ * barWidth / 100;
    std::string title = title_;
    if (title.size() < TitleWidth)
        title.resize(TitleWidth, ' ');
    std::string percent = std::to_string(percent_);
    // The min keeps the unsigned subtraction from wrapping; "5" gets two spaces, "100" none.
    percent.insert(0, 3 - std::min<size_t>(3, percent.size()), ' ');
    *io_.Messages << "\r" << title << " [" << std::string(static_cast<size_t>(filled), '#')
                  << std::string(static_cast<size_t>(barWidth - filled), '-') << "] " << percent << "%  " << elapsed
                  << "\x1b[K" << std::flush;
    barOnLine_ = true;
}

// Leaves the notice or bar standing and moves to a fresh line. The flags are cleared, so calling
// it again prints nothing.
void TerminalUserInterface::EndBarLine()
{
    if (noticeOnLine_) {
        noticeOnLine_ = false;
        *io_.Messages << "\n";
    }
    if (!barOnLine_)
        return;
    barOnLine_ = false;
    *io_.Messages << "\n" << std::flush;
}

// Reports new stops once: two signals between two calls are one press, and the next call returns
// false. Interrupted() stays true from the first stop on.
bool TerminalUserInterface::EscPressed()
{
    if (!io_.InterruptCount)
        return false;
    unsigned count = io_.InterruptCount();
    if (count == interruptsSeen_)
        return false;
    interruptsSeen_ = count;
    return true;
}

bool TerminalUserInterface::Interrupted() const
{
    return io_.InterruptCount && io_.InterruptCount() > 0;
}

// --- steps -----------------------------------------------------------------------------------

void TerminalUserInterface::BeginStep(std::string context)
{
    // Prepared answers, hints, mutes and the stops already seen belong to the whole run and are
    // kept.
    context_ = std::move(context);
    shown_.clear();
    spoke_ = false;
    failure_.reset();
    progressShown_ = false;
    progressClosed_ = false;
}

void TerminalUserInterface::EndStep(bool success)
{
    // Before EndBarLine(), as completing may draw the bar again. A failed step leaves its bar at
    // the last percentage.
    if (success)
        CompleteProgress();
    EndBarLine();
    progressShown_ = false;
    progressClosed_ = false;
    // The failure and the messages noted stay readable until the next BeginStep().
    context_.clear();
}
