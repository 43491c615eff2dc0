// One SIGTERM (or SIGINT, or two in a row as timeout sends them) ends the program
// in every state it can be in: each loop that runs is ended, the replay stops, the
// normal clean-up runs (no BUFFER.TMP, no window swap file in TEMP) and the exit
// code is 1. A replay holds the program in each state, as nothing else can headless.
#include "tests/e2e/E2eFixture.h"

#include "kit/Commands.h"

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
INSTANTIATE_TEST_SUITE_P(States, ProgramSignalInState,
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

} // namespace
