// One SIGTERM (or SIGINT, or two in a row as timeout sends them) ends the program
// in every state it can be in: each loop that runs is ended, the replay stops, the
// normal clean-up runs (no BUFFER.TMP, no window swap file in TEMP) and the exit
// code is 1. A replay holds the program in each state, as nothing else can headless.
// A signal during an operation (SIGHUP too, the terminal closing) ends it after its
// block under way and skips every later step.
#include "tests/e2e/E2eFixture.h"

#include "kit/Commands.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class ProgramSignal : public EndToEnd {
protected:
    // Nothing of the program's own is left behind.
    void ExpectCleanedUp() const
    {
        EXPECT_FALSE(Exists("BUFFER.TMP"));
        EXPECT_TRUE(std::filesystem::is_empty(Path("tmp"))) << "a swap file is left";
    }
};

struct SignalCase {
    const char* Name;
    std::function<void(DemoScript&)> Script; // replayed again and again
    int Signal;
    int Count;
};

class ProgramSignalInState : public ProgramSignal, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ProgramSignalInState, EndsWithExitCodeOneAndCleansUp)
{
    WriteConfig(Defaults());
    DemoScript script;
    GetParam().Script(script);
    script.WriteTo(Path("vel52.SRD"));
    EXPECT_EQ(Start({"PLAY"}, GetParam().Signal, GetParam().Count), 1);
    ExpectCleanedUp();
}

// The buffer window is shown at start (the default) and has the focus.
INSTANTIATE_TEST_SUITE_P(
    States, ProgramSignalInState,
    ::testing::Values(
        SignalCase{"AReplayOfIdleKeys", [](DemoScript& s) { s.Key(KbDown); }, SIGTERM, 1},
        SignalCase{"MovingAWindowFromTheKeyboard", [](DemoScript& s) { s.Key(KbCtrlF5).Key(KbRight); }, SIGTERM, 1},
        SignalCase{"DraggingAWindowWithTheMouse", [](DemoScript& s) { s.Press(320, 140); }, SIGTERM, 1},
        SignalCase{"EditingTheBuffer", [](DemoScript& s) { s.Command(CmEditBuffer).Type("1"); }, SIGTERM, 1},
        SignalCase{"HelpOpenedFromAMenu", [](DemoScript& s) { s.Key(KbF10).Key(KbF1); }, SIGTERM, 1},
        SignalCase{"TakingACaption", [](DemoScript& s) { s.Key(KbAltF10); }, SIGTERM, 1},
        SignalCase{"ADialogWithSigint", [](DemoScript& s) { s.Command(CmPreferences); }, SIGINT, 1},
        SignalCase{"TwoSigtermsInARow", [](DemoScript& s) { s.Command(CmFillBuffer); }, SIGTERM, 2}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.Name; });

// The first start asks its questions before the main loop: the warning, then the
// serial line dialog. A signal ends both and the program, headless without input.
TEST_F(ProgramSignal, TheFirstStartsQuestionsEnd)
{
    EXPECT_EQ(RunAndSignal(SIGTERM), 1);
    ExpectCleanedUp();
    EXPECT_TRUE(Exists(ConfigFileName));
}

// A demo of one record, the caption key: the caption is not opened again while it
// is being taken (once it recursed until the stack overflowed); the replay goes on
// inside it until the program is asked to end.
TEST_F(ProgramSignal, ADemoOfTheCaptionKeyAloneDoesNotRecurse)
{
    WriteConfig(Defaults());
    DemoScript script;
    script.Key(KbAltF10);
    script.WriteTo(Path("vel52.SRD"));
    // The recursion overflowed the stack within a second or two.
    EXPECT_EQ(Start({"PLAY"}, SIGTERM, 1, 3000), 1);
    ExpectCleanedUp();
}

struct OperationSignalCase {
    const char* Name;
    std::function<void(DemoScript&)> Script; // in the Read & write dialog
    const char* Blocks;                      // the block command the operation sends
    int Erases;                              // OZ sent before the signal
    int Signal;
    std::vector<std::string> SimOptions = {}; // a fault of the programmer's
};

// An AT89C52 (128 blocks) behind a simulator that paces its replies as the line
// would and takes 100 ms to program a block, so that every operation runs for many
// seconds. It serves a pseudo-terminal of its own, which the program opens and
// locks as it would a real port. The signal comes once the simulator has seen the
// third block command.
class ProgramSignalInOperation : public ProgramSignal, public ::testing::WithParamInterface<OperationSignalCase> {
protected:
    void SetUp() override
    {
        ProgramSignal::SetUp();
        std::filesystem::create_directory(Path("lock"));
        Env["VEL52_LOCK_DIR"] = Path("lock");
        std::vector<std::string> options{"--chip", "AT89C52", "--program-ms", "100", "--log", Path("sim.log")};
        options.insert(options.end(), GetParam().SimOptions.begin(), GetParam().SimOptions.end());
        StartSimulatorTerminal(options);
    }

    void TearDown() override
    {
        simulator_.Stop();
        ProgramSignal::TearDown();
    }

    bool Locked() const { return !std::filesystem::is_empty(Path("lock")); }

private:
    // The simulator prints its terminal's path on its first line; COM2 is that path.
    void StartSimulatorTerminal(std::vector<std::string> words)
    {
        words.insert(words.begin(), VEL52_BINARY_DIR "/vel52-sim");
        simulator_ =
            testsupport::ChildProcess(words, testsupport::ChildOptions().Out(testsupport::ChildStream::Pipe()));
        ASSERT_TRUE(simulator_.Started()) << std::strerror(simulator_.Error());
        const std::string path = simulator_.ReadLine(std::chrono::seconds(30));
        ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
        Env["VEL52_COM2"] = path;
    }

    testsupport::ChildProcess simulator_;
};

TEST_P(ProgramSignalInOperation, EndsAfterTheBlockUnderWayAndSendsNothingLater)
{
    const OperationSignalCase& c = GetParam();
    WriteConfig(Defaults("AT89C52"));
    DemoScript script;
    script.Command(CmReadWrite);
    c.Script(script);
    script.WriteTo(Path("vel52.SRD"));
    int blocksAtSignal = 0;
    bool lockedWhileRunning = false;
    SignalWhen = [&] {
        blocksAtSignal = Count(c.Blocks);
        lockedWhileRunning = Locked();
        return blocksAtSignal >= 3;
    };
    EXPECT_EQ(Start({"PLAY"}, c.Signal, 1, 0), 1);
    EXPECT_LT(SignalToEnd, std::chrono::seconds(3));
    ASSERT_GE(blocksAtSignal, 3) << "the operation was under way";
    EXPECT_LE(Count(c.Blocks), blocksAtSignal + 1) << "the block under way at most";
    EXPECT_EQ(Count("OZ"), c.Erases) << "no erase after the signal";
    EXPECT_EQ(Count("OL"), 0) << "no lock step";
    if (std::string(c.Blocks) == "OW") {
        EXPECT_EQ(Count("OR"), 0) << "no verify after programming stopped";
    }
    ASSERT_FALSE(SimCommands().empty());
    EXPECT_EQ(SimCommands().back(), "OT") << "the closing exchange";
    ExpectCleanedUp();
    EXPECT_TRUE(lockedWhileRunning) << "the port was locked while the program ran";
    EXPECT_FALSE(Locked()) << "the port's lock is left";
}

const auto ProgramChosen = [](DemoScript& s) { s.Type("p").Ok(); };
// Yes to "Are you sure to erase, write and verify ?", then "~A~ll bits": three
// lock steps would follow a good verify.
const auto AutoChosen = [](DemoScript& s) { s.Type("a").Ok().Yes().Type("a").Ok(); };
const auto ReadChosen = [](DemoScript& s) { s.Type("r").Ok(); };
const auto VerifyChosen = [](DemoScript& s) { s.Type("v").Ok(); };

INSTANTIATE_TEST_SUITE_P(Operations, ProgramSignalInOperation,
                         ::testing::Values(OperationSignalCase{"ProgramWithSigterm", ProgramChosen, "OW", 0, SIGTERM},
                                           OperationSignalCase{"ProgramWithSigint", ProgramChosen, "OW", 0, SIGINT},
                                           OperationSignalCase{"ProgramWithSighup", ProgramChosen, "OW", 0, SIGHUP},
                                           OperationSignalCase{"AutoWithSigterm", AutoChosen, "OW", 1, SIGTERM},
                                           OperationSignalCase{"AutoWithSigint", AutoChosen, "OW", 1, SIGINT},
                                           OperationSignalCase{"AutoWithSighup", AutoChosen, "OW", 1, SIGHUP},
                                           OperationSignalCase{"ReadWithSigterm", ReadChosen, "OR", 0, SIGTERM},
                                           OperationSignalCase{"VerifyWithSigterm", VerifyChosen, "OR", 0, SIGTERM},
                                           // OT, OS and two blocks are answered, the third block command is not: the
                                           // signal cuts the wait for its reply short, "Try again ?" is answered No
                                           // unseen, and the closing exchange, unanswered too, is as short.
                                           OperationSignalCase{"ProgramToAProgrammerFallenSilent",
                                                               ProgramChosen,
                                                               "OW",
                                                               0,
                                                               SIGTERM,
                                                               {"--silent-after", "4"}}),
                         [](const ::testing::TestParamInfo<OperationSignalCase>& info) { return info.param.Name; });

// SIGHUP (the terminal closed) ends the idle program as SIGTERM does.
TEST_F(ProgramSignal, SighupEndsTheProgramWithExitCodeOneAndCleansUp)
{
    WriteConfig(Defaults());
    EXPECT_EQ(RunAndSignal(SIGHUP), 1);
    ExpectCleanedUp();
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
