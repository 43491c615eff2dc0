// The terminal user interface: how messages, questions and progress look on
// standard error, which answers the command line gives, and why a step failed.
#include "cli/TerminalUserInterface.h"

#include "link/Protocol.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <sstream>
#include <vector>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// The texts as the resource file holds them (Kamenický).
const std::map<int, std::string> Texts = {
    {2100, "~Y~es"},
    {2101, "~N~o"},
    {2110, "Warning"},
    {2111, "Error"},
    {2152, "Working ..."},
    {13000, "No communication.\rTry again ?"},
    {13002, "Processor and buffer\rare the same contents."},
    {13004, "Processor is blank."},
    {13010, "Wrong software version in\rprogrammer."},
    {13020, "No communication.\rTry again ?"},
    {13023, "Reading interrupted !"},
    {13030, "Reading (Esc)"},
    {13032, "Comparing (Esc)"},
    {13035, "Invalid block address."},
    {13040, "Cannot verify processor type.\rContinue anyway ?"},
    {13041, "Are you sure to erase ?"},
    {13042, "No answer from programmer."},
    {13058, "Cannot find and/or read file."},
    {13060, "Invalid Intel HEX file\rformat."},
    {13062, "Addresses beyond buffer size\rwill be ignored."},
    {13100, "Programmer :\rUnknown command."},
    {13102, "Programmer :\rCheck summ failed."},
    {13106, "Programmer :\rCannot write at "},
};

// The tests steer the interface through these fields: the hooks Io() hands out look at them when
// called, so changing typed, interrupts or nowMs takes effect on an interface that already exists.
class TerminalUi : public ::testing::Test {
protected:
    // The defaults describe a log: no terminal, no one to ask. The flags are independent, so
    // Io(false, true) asks questions while progress stays in plain lines. The result points into
    // the fixture and must not be used after it.
    TerminalIo Io(bool onTerminal = false, bool canAsk = false)
    {
        TerminalIo io;
        io.Messages = &out;
        io.MessagesOnTerminal = onTerminal;
        io.Width = 80;
        io.CanAsk = canAsk;
        // False means end of input, which differs from an empty string in typed: that is a user
        // pressing Enter without an answer.
        io.ReadAnswer = [this](std::string& line) {
            if (typed.empty())
                return false;
            line = typed.front();
            typed.pop_front();
            return true;
        };
        io.InterruptCount = [this] { return interrupts; };
        io.NowMs = [this] { return nowMs; };
        // An unknown number gives an empty text here instead of throwing, since the interface may
        // look up numbers the table above leaves out.
        io.Text = [](int number) {
            auto found = Texts.find(number);
            return found == Texts.end() ? std::string() : found->second;
        };
        return io;
    }
    // Unlike the hook above, at() throws for a number missing from the table, so a mistyped number
    // fails the test instead of comparing empty texts.
    std::string Text(int number) { return Texts.at(number); }

    // Collects everything shown since the start of the test; a test that checks a second stretch
    // on its own has to empty it first.
    std::ostringstream out;
    std::deque<std::string> typed;
    unsigned interrupts = 0;
    // Stands still unless a test moves it, so elapsed times come out exact.
    uint64_t nowMs = 1000;
};

} // namespace

TEST_F(TerminalUi, MessagesBreakAtCrUnderTheirKindAndComeOutInUtf8)
{
    TerminalUserInterface ui(Io(), false);
    // The table's text ends in "at ", so the address is simply appended. Later lines are indented
    // by seven columns, the width of "Error: "; an information has no kind in front and so no
    // indent.
    ui.MessageBox(Text(13106) + "0123.\r(Processor not blank)", MfErrorOK);
    ui.MessageBox("Processor not blank.\rFound byte 3C at address 0041", MfInformationOK);
    // A hex escape runs on as long as hex digits follow. The "s" ends the second one; a letter
    // from a to f there would be taken into it.
    ui.MessageBox("Nelze zapsat \x87\xA1slo", MfWarningOK); // č í in Kamenický
    EXPECT_EQ(out.str(), "Error: Programmer :\n"
                         "       Cannot write at 0123.\n"
                         "       (Processor not blank)\n"
                         "Processor not blank.\n"
                         "Found byte 3C at address 0041\n"
                         "Warning: Nelze zapsat číslo\n");
}

TEST_F(TerminalUi, AStepsContextStandsBeforeItsMessages)
{
    TerminalUserInterface ui(Io(), false);
    // The context goes between the kind and the text, and does not widen the indent: the second
    // line still starts under the context, seven columns in.
    ui.BeginStep("prog.hex");
    ui.MessageBox(Text(13060), MfErrorOK);
    // Ending the step drops the context, so the warning after it stands without "prog.hex: ".
    ui.EndStep(false);
    ui.MessageBox(Text(13042), MfWarningOK);
    EXPECT_EQ(out.str(),
              "Error: prog.hex: Invalid Intel HEX file\n       format.\nWarning: No answer from programmer.\n");
}

TEST_F(TerminalUi, QuestionsAreRefusedWithoutATerminalAndNeverWaitedFor)
{
    TerminalUserInterface ui(Io(false, false), false);
    // The hint is tied to one question by number, though MessageBox gets only text and flags. The
    // other question below therefore ends in a bare "No".
    ui.SetHint(13040, "--yes goes on anyway");
    typed = {"y"}; // never read
    EXPECT_EQ(ui.MessageBox(Text(13000), MfErrorYesNo), CmNo);
    EXPECT_EQ(ui.MessageBox(Text(13040), MfConfirmYesNo), CmNo);
    EXPECT_EQ(typed.size(), 1u);
    EXPECT_EQ(out.str(), "Error: No communication.\n"
                         "       Try again ? No\n"
                         "Cannot verify processor type.\n"
                         "Continue anyway ? No (--yes goes on anyway)\n");
}

TEST_F(TerminalUi, TheCommandLinesAnswersComeFirst)
{
    // Asking is possible here but typed is empty, and an end of input counts as No. A Yes can thus
    // only come from the answers set beforehand.
    TerminalUserInterface ui(Io(false, true), false);
    ui.PreAnswer(13041, CmYes);          // silent: -e asked for it
    ui.PreAnswer(13040, CmYes, "--yes"); // shown with its reason
    EXPECT_EQ(ui.MessageBox(Text(13041), MfConfirmYesNo), CmYes);
    EXPECT_EQ(ui.MessageBox(Text(13040), MfConfirmYesNo), CmYes);
    EXPECT_EQ(out.str(), "Cannot verify processor type.\nContinue anyway ? Yes (--yes)\n");
}

TEST_F(TerminalUi, OnATerminalTheUserAnswers)
{
    TerminalUserInterface ui(Io(false, true), false);
    // Case and trailing blanks do not matter. The empty answer takes the default, No, the capital
    // letter in [y/N]; the fifth question finds the queue empty.
    typed = {"y", "YES ", "n", ""};
    EXPECT_EQ(ui.MessageBox(Text(13000), MfErrorYesNo), CmYes);
    EXPECT_EQ(ui.MessageBox(Text(13000), MfErrorYesNo), CmYes);
    EXPECT_EQ(ui.MessageBox(Text(13000), MfErrorYesNo), CmNo);
    EXPECT_EQ(ui.MessageBox(Text(13000), MfErrorYesNo), CmNo);
    EXPECT_EQ(ui.MessageBox(Text(13000), MfErrorYesNo), CmNo) << "end of input";
    EXPECT_NE(out.str().find("Error: No communication.\n       Try again ? [y/N] "), std::string::npos);
    // After Ctrl-C nothing is asked any more.
    typed = {"y"};
    interrupts = 1;
    EXPECT_EQ(ui.MessageBox(Text(13000), MfErrorYesNo), CmNo);
    EXPECT_EQ(typed.size(), 1u);
}

// After a stop the line's reads end early, so the replies they miss are the
// stop's doing: not shown, not asked about on a terminal either; what did come
// (a reply that is wrong, the operation's own word) still is.
TEST_F(TerminalUi, AfterAStopTheRepliesItCutShortAreNotShown)
{
    TerminalUserInterface ui(Io(false, true), false);
    interrupts = 1;
    typed = {"y"};
    ui.BeginStep();
    // 13020 and 13000 have the same text, so nothing in the call tells them apart; both have to be
    // held back after a stop.
    EXPECT_EQ(ui.MessageBox(Text(13020), MfErrorYesNo), CmNo);
    EXPECT_EQ(ui.MessageBox(Text(13000), MfErrorYesNo), CmNo);
    // A message held back still returns CmOK, so the caller goes on as if it had been shown.
    EXPECT_EQ(ui.MessageBox(Text(13042), MfWarningOK), CmOK);
    EXPECT_EQ(typed.size(), 1u) << "nothing asked";
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(ui.StepShowedAnything());
    ui.MessageBox(Text(13035), MfErrorOK);
    ui.MessageBox(Text(13023), MfWarningOK);
    EXPECT_EQ(out.str(), "Error: Invalid block address.\nWarning: Reading interrupted !\n");
}

TEST_F(TerminalUi, TheMessagesOfAStepSayWhyItFailed)
{
    struct Case {
        std::string text;
        uint16_t flags;
        // nullopt marks a message that is no failure, such as a result or the user's own
        // interruption.
        std::optional<ExitCode> failure;
    };
    // The questions count as failures because Io() cannot ask and they are answered No. Comparing
    // whole texts with the table would not be enough: the 13106 case has an address and a line
    // added, and "Error 0A." is not in the table.
    const Case cases[] = {
        {Text(13000), MfErrorYesNo, ExitCode::NoCommunication},
        {Text(13020), MfErrorYesNo, ExitCode::NoCommunication},
        {Text(13042), MfWarningOK, ExitCode::NoCommunication},
        {Text(13035), MfErrorOK, ExitCode::NoCommunication},
        {Text(13010), MfErrorOK, ExitCode::WrongProgrammer},
        {Text(13040), MfConfirmYesNo, ExitCode::WrongProgrammer},
        {LinkWords::NoChip, MfErrorOK, ExitCode::WrongProgrammer},
        {Text(13102), MfErrorOK, ExitCode::ProgrammerError},
        {Text(13106) + "0041.\r(Processor not blank)", MfErrorOK, ExitCode::ProgrammerError},
        {"Programmer :\rError 0A.", MfErrorOK, ExitCode::ProgrammerError},
        {Text(13058), MfErrorOK, ExitCode::File},
        {Text(13060), MfErrorOK, ExitCode::File},
        {Text(13002), MfInformationOK, std::nullopt},
        {Text(13023), MfWarningOK, std::nullopt},
        {"Processor not blank.\rFound byte 3C at address 0041", MfInformationOK, std::nullopt},
    };
    for (const Case& c : cases) {
        TerminalUserInterface ui(Io(), false);
        ui.BeginStep();
        ui.MessageBox(c.text, c.flags);
        EXPECT_EQ(ui.StepFailure(), c.failure) << c.text;
    }
}

TEST_F(TerminalUi, AQuestionAnsweredYesIsNoFailureAndTheFirstFailureCounts)
{
    TerminalUserInterface ui(Io(false, true), false);
    ui.PreAnswer(13040, CmYes, "--yes");
    // Serves the first question only. When 13000 comes again below, the queue is empty and the
    // answer is No, a failure that must not replace the ProgrammerError noted before it.
    typed = {"y"};
    ui.BeginStep();
    ui.MessageBox(Text(13000), MfErrorYesNo);
    ui.MessageBox(Text(13040), MfConfirmYesNo);
    EXPECT_EQ(ui.StepFailure(), std::nullopt);
    ui.MessageBox(Text(13102), MfErrorOK);
    ui.MessageBox(Text(13000), MfErrorYesNo);
    EXPECT_EQ(ui.StepFailure(), ExitCode::ProgrammerError);
    // A new step starts with no failure, whatever the one before it ended with.
    ui.BeginStep();
    EXPECT_EQ(ui.StepFailure(), std::nullopt);
}

TEST_F(TerminalUi, MutedMessagesAreNotedButNotShown)
{
    TerminalUserInterface ui(Io(), false);
    ui.Mute(13062);
    ui.BeginStep("big.hex");
    ui.MessageBox(Text(13062), MfInformationOK);
    // StepShowed tells that the message was raised in this step, even when muting kept it off the
    // output.
    EXPECT_TRUE(ui.StepShowed(13062));
    EXPECT_EQ(out.str(), "");
}

TEST_F(TerminalUi, ADetailStandsBeforeItsQuestion)
{
    TerminalUserInterface ui(Io(), false);
    // An empty detail adds nothing, not even a blank line, as the warning after the question
    // shows.
    ui.SetDetail([](int number) { return number == 13040 ? std::string("The chip's signature is 1E 52 FF.") : ""; });
    ui.MessageBox(Text(13040), MfConfirmYesNo);
    ui.MessageBox(Text(13042), MfWarningOK);
    EXPECT_EQ(out.str(), "The chip's signature is 1E 52 FF.\nCannot verify processor type.\nContinue anyway ? No\n"
                         "Warning: No answer from programmer.\n");
}

// Logs get one line per tenth at most, and 100% only when the step succeeded.
TEST_F(TerminalUi, ProgressWithoutATerminalIsPlainPercentLines)
{
    TerminalUserInterface ui(Io(false), false);
    ui.BeginStep();
    ui.OpenProgress(Text(13030));
    // The last block gives 127 * 100 / 128 = 99, so the loop itself does not reach 100; that line
    // comes from EndStep(true). The "(Esc)" of the title is left out of the log.
    for (int block = 0; block < 128; ++block)
        ui.SetProgress(block * 100 / 128);
    ui.CloseProgress();
    ui.EndStep(true);
    EXPECT_EQ(out.str(), "Reading\n10%\n20%\n30%\n40%\n50%\n60%\n70%\n80%\n90%\n100%\n");

    out.str("");
    ui.BeginStep();
    ui.OpenProgress(Text(13030));
    // The values are 0, 6, 12, 18 and 25: 12 prints 10%, 18 is still in the same tenth, and 25
    // prints 20%.
    for (int block = 0; block < 5; ++block)
        ui.SetProgress(block * 100 / 16);
    // Closing the progress cannot print 100%, because whether the step succeeded is known only at
    // EndStep.
    ui.CloseProgress();
    ui.MessageBox(Text(13023), MfWarningOK);
    ui.EndStep(false);
    EXPECT_EQ(out.str(), "Reading\n10%\n20%\nWarning: Reading interrupted !\n");
}

TEST_F(TerminalUi, AnAnnouncedResultCompletesTheProgressFirst)
{
    TerminalUserInterface ui(Io(false), false);
    ui.BeginStep();
    ui.OpenProgress(Text(13032));
    // Ends at 15 * 100 / 16 = 93, so 90% is the last line the loop prints.
    for (int block = 0; block < 16; ++block)
        ui.SetProgress(block * 100 / 16);
    ui.CloseProgress();
    // The result implies success, so 100% is printed ahead of it without waiting for EndStep,
    // which then must not print it a second time.
    ui.MessageBox(Text(13002), MfInformationOK);
    ui.EndStep(true);
    EXPECT_EQ(out.str(), "Comparing\n10%\n20%\n30%\n40%\n50%\n60%\n70%\n80%\n90%\n100%\n"
                         "Processor and buffer\nare the same contents.\n");
}

TEST_F(TerminalUi, OnATerminalABarWithPercentAndElapsedTime)
{
    TerminalUserInterface ui(Io(true), false);
    ui.BeginStep();
    ui.OpenProgress(Text(13030));
    // 65,000 ms show as 1:05.
    nowMs += 65'000;
    ui.SetProgress(50);
    ui.CloseProgress();
    ui.EndStep(true);
    std::string bar40(40, '#');
    // Each drawing starts with a carriage return and ends by erasing the rest of the line, so a
    // shorter one leaves no remains. At 50% half of the 40 cells are filled. Only the last drawing
    // ends the line.
    EXPECT_EQ(out.str(), "\rReading     [" + std::string(40, '-') +
                             "]   0%  0:00\x1b[K"
                             "\rReading     [" +
                             std::string(20, '#') + std::string(20, '-') +
                             "]  50%  1:05\x1b[K"
                             "\rReading     [" +
                             bar40 + "] 100%  1:05\x1b[K\n");
}

TEST_F(TerminalUi, AMessageMovesBelowTheBar)
{
    TerminalUserInterface ui(Io(true), false);
    ui.BeginStep();
    ui.OpenProgress(Text(13030));
    ui.MessageBox(Text(13035), MfErrorOK);
    ui.CloseProgress();
    ui.EndStep(false);
    std::string text = out.str();
    // The bar's line is ended first; otherwise the message would be written on the end of the bar.
    EXPECT_NE(text.find("0:00\x1b[K\nError: Invalid block address.\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("100%"), std::string::npos);
}

TEST_F(TerminalUi, AGangPortsProgressAndChipResultsGoToItsDisplayLine)
{
    TerminalIo io = Io(false);
    std::vector<std::string> shown;
    // With this hook set, progress goes to it instead of the output. It must be set before the
    // interface is built from io.
    io.Progress = [&shown](const std::string& operation, int percent) {
        shown.push_back(operation + " " + std::to_string(percent));
    };
    io.ChipDone = [&shown](const std::string& outcome) { shown.push_back("done: " + outcome); };
    TerminalUserInterface ui(io, false);
    ui.BeginStep();
    ui.OpenProgress(Text(13030));
    for (int percent : {50, 50, 75}) // the same percentage again is no change
        ui.SetProgress(percent);
    ui.CloseProgress();
    ui.EndStep(true);
    EXPECT_EQ(out.str(), "") << "no \"NN%\" lines beside the display";
    // The result goes both ways: to the output with the chip's number, to the display without it.
    ui.ChipResult(3, "passed, 1.2 s");
    EXPECT_EQ(out.str(), "Chip 3: passed, 1.2 s\n");
    EXPECT_EQ(shown, (std::vector<std::string>{"Reading 0", "Reading 50", "Reading 75", "Reading 100",
                                               "done: passed, 1.2 s"}));
}

TEST_F(TerminalUi, QuietShowsNoProgressButEveryMessage)
{
    // Quiet wins over the terminal: neither the wait notice nor the bar is drawn, and no 100% at
    // the end.
    TerminalUserInterface ui(Io(true), true);
    ui.BeginStep();
    ui.OpenWaitNotice("Setting lock bits.");
    ui.CloseWaitNotice();
    ui.OpenProgress(Text(13030));
    ui.SetProgress(50);
    ui.CloseProgress();
    ui.EndStep(true);
    EXPECT_EQ(out.str(), "");
    ui.MessageBox(Text(13004), MfInformationOK);
    EXPECT_EQ(out.str(), "Processor is blank.\n");
}

TEST_F(TerminalUi, EachCtrlCIsOneEscPress)
{
    TerminalUserInterface ui(Io(), false);
    EXPECT_FALSE(ui.EscPressed());
    EXPECT_FALSE(ui.Interrupted());
    // The hook gives a running count, not a flag. EscPressed uses up one press, so at a count of 1
    // the second call says no, and a count of 2 brings one more. Interrupted uses up nothing.
    interrupts = 1;
    EXPECT_TRUE(ui.EscPressed());
    EXPECT_FALSE(ui.EscPressed());
    EXPECT_TRUE(ui.Interrupted()) << "stays interrupted for the exit code";
    interrupts = 2;
    EXPECT_TRUE(ui.EscPressed());
}

} // namespace VEL52_UNIT
} // namespace
