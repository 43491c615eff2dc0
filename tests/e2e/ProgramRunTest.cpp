// The program run as a whole: the first start, the processor choice, every
// operation of the Read & write dialog against the simulator, the ways out, the
// temporary files, and the screens of other adapters and modes.
#include "tests/e2e/E2eFixture.h"

#include "link/Protocol.h"

#include <sys/stat.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// A chip image that is neither blank nor a plain count.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8) + 1);
    return bytes;
}

class ProgramRun : public EndToEnd {
protected:
    // A configuration of an earlier start, the simulator behind COM2 holding the
    // image, and the Read & write dialog's operations as the script gives them.
    void Prepare(const std::string& chip, bool image = true)
    {
        WriteConfig(Defaults(chip));
        std::string options = "--chip " + chip;
        if (image) {
            const auto bytes = Pattern(8192);
            std::ofstream out(Path("chip.bin"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            options += " --image " + Path("chip.bin");
        }
        Simulator(2, options);
    }

    // Commands of one kind in order, with their fields (no checksum).
    std::vector<std::string> Only(const std::string& kind) const
    {
        std::vector<std::string> picked;
        for (const std::string& c : SimCommands())
            if (c.compare(0, kind.size(), kind) == 0)
                picked.push_back(c);
        return picked;
    }
};

TEST_F(ProgramRun, TheFirstStartWritesTheDefaultsAndAsksForThePort)
{
    Simulator(2);
    DemoScript script;
    script
        .Ok() // "New configuration file\rcreated with default values."
        .Ok() // the serial line dialog, COM 2 as proposed
        .Exit();
    EXPECT_EQ(Run(script), 0);

    const std::string cfg = File(ConfigFileName);
    ASSERT_EQ(cfg.size(), ConfigRecordSize);
    auto byte = [&](size_t at) { return static_cast<uint8_t>(cfg[at]); };
    EXPECT_EQ(byte(0), 1);
    EXPECT_EQ(byte(1), 0x1E);
    EXPECT_EQ(byte(2), 0x00);
    EXPECT_EQ(byte(3), 0x51);
    EXPECT_EQ(byte(4), 0x00);
    EXPECT_EQ(cfg.substr(5, 8), std::string("\x07") + "AT89C51");
    EXPECT_EQ(byte(46), 2);
    EXPECT_EQ(byte(47), 1);
    EXPECT_EQ(byte(48), 0);
    EXPECT_EQ(byte(49), 1);
    EXPECT_EQ(cfg.substr(50, 6), std::string("\x05") + "*.bin");
    EXPECT_EQ(cfg.substr(71, 6), std::string("\x05") + "*.hex");
    EXPECT_EQ(byte(92), 1);
    EXPECT_EQ(byte(93), 0);
    EXPECT_TRUE(Exists("sim.log")) << "the port was opened: the simulator ran";
    EXPECT_FALSE(Exists("BUFFER.TMP"));
    EXPECT_EQ(ScreenSize(), std::make_pair(640, 480));
    // The last screen: the toolbar's first icon, the processor window's pins below
    // its body, the buffer window over the lower part.
    const Picture screen = Screen();
    ASSERT_EQ(screen.Width, 640);
    EXPECT_GT(screen.ColoursIn(5, 24, 34, 53), 3u) << "the flag icon";
    EXPECT_EQ(screen.At(431, 70), 0xFFFFFFu) << "a pin of the processor window";
    EXPECT_NE(screen.At(300, 300), screen.At(300, 100)) << "the buffer window";
}

TEST_F(ProgramRun, ThePortChosenAtTheFirstStartIsTheOneOpened)
{
    Simulator(1);
    DemoScript script;
    script.Ok().Type("1").Ok().Exit(); // COM 1 by its hot letter
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(static_cast<uint8_t>(File(ConfigFileName)[46]), 1);
    EXPECT_TRUE(Exists("sim.log")) << "COM1 was opened";
}

TEST_F(ProgramRun, ChoosingAT89C2051IsSavedAndReadsItsTwoKilobytes)
{
    Prepare("AT89C2051");
    ConfigRecord config = Defaults();
    config.KeepProcessor = false; // no processor until the user chooses one
    WriteConfig(config);
    DemoScript script;
    script.Command(CmProcessorType).Key(KbDown).Key(KbDown).Key(KbDown).Ok();
    script.Command(CmReadWrite).Type("r").Ok().Cancel().Exit();
    EXPECT_EQ(Run(script), 0);

    const std::string cfg = File(ConfigFileName);
    ASSERT_EQ(cfg.size(), ConfigRecordSize);
    EXPECT_EQ(static_cast<uint8_t>(cfg[3]), 0x21);
    EXPECT_EQ(cfg.substr(5, 10), std::string("\x09") + "AT89C2051");
    EXPECT_EQ(Only("OR").size(), 32u) << "32 blocks of 64 bytes";
}

TEST_F(ProgramRun, AClickOnTheProcessorWindowChoosesAnotherProcessor)
{
    Prepare("AT89C52");
    DemoScript script;
    // The press becomes the processor type command, which the replay holds next;
    // the release then reaches the dialog.
    script.Press(500, 40).Command(CmProcessorType).Release(500, 40).Key(KbDown).Ok().Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(static_cast<uint8_t>(File(ConfigFileName)[3]), 0x11) << "AT89C1051, the one after AT89C52";
}

TEST_F(ProgramRun, ShowReadsTheProcessorWithoutTouchingTheBuffer)
{
    Prepare("AT89C51");
    DemoScript script;
    script.Command(CmReadWrite)
        .Type("s")
        .Ok()
        .Cancel() // the read-out window
        .Cancel()
        .Exit();
    EXPECT_EQ(Run(script), 0);
    const std::vector<std::string> commands = SimCommands();
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands[0], "OT");
    EXPECT_EQ(commands[1], "OS03");
    EXPECT_EQ(Only("OR").size(), 64u);
    EXPECT_EQ(Only("OR").front(), "OR030000");
    EXPECT_EQ(Only("OR").back(), "OR030FC0");
    EXPECT_EQ(commands.back(), "OT") << "the closing exchange";
    EXPECT_FALSE(Exists("READ.TMP"));
}

TEST_F(ProgramRun, ReadThenProgramWritesTheChipsContentsBack)
{
    Prepare("AT89C51");
    DemoScript script;
    script.Command(CmReadWrite)
        .Type("r")
        .Ok() // into the buffer
        .Type("p")
        .Ok() // and back into the chip
        .Cancel()
        .Exit();
    EXPECT_EQ(Run(script), 0);
    const std::vector<std::string> writes = Only("OW");
    ASSERT_EQ(writes.size(), 64u);
    const auto chip = Pattern(64);
    std::string first = "OW030000";
    for (uint8_t b : chip) {
        static const char* digits = "0123456789ABCDEF";
        first += digits[b >> 4];
        first += digits[b & 15];
    }
    EXPECT_EQ(writes.front(), first) << "the first block as read";
}

// A read reply damaged on the line (a bit flipped in its data, or a character that
// is no hex digit) is asked for again: the buffer gets the chip's contents, never a
// wrong byte, as programming them back shows.
TEST_F(ProgramRun, ADamagedReadReplyNeverPutsAWrongByteInTheBuffer)
{
    // Replies: OT 9 bytes, OS 10, then 140 a block; the fault falls in block 5.
    for (const std::string fault : {"--flip-byte 800", "--damage-reply 8"}) {
        SCOPED_TRACE(fault);
        Prepare("AT89C51");
        Env["VEL52_SIM_ARGS"] += " " + fault;
        DemoScript script;
        script.Command(CmReadWrite).Type("r").Ok().Type("p").Ok().Cancel().Exit();
        EXPECT_EQ(Run(script), 0);
        const std::vector<std::string> writes = Only("OW");
        ASSERT_EQ(writes.size(), 64u);
        const auto chip = Pattern(4096);
        static const char* digits = "0123456789ABCDEF";
        for (size_t block = 0; block < 64; ++block) {
            std::string data;
            for (size_t j = 0; j < 64; ++j) {
                data += digits[chip[block * 64 + j] >> 4];
                data += digits[chip[block * 64 + j] & 15];
            }
            EXPECT_EQ(writes[block].substr(8), data) << "block " << block;
        }
        EXPECT_EQ(Only("OR").size(), 65u) << "the damaged block asked for twice";
    }
}

TEST_F(ProgramRun, VerifyOfAProcessorThatDiffersOpensTheDifferences)
{
    Prepare("AT89C51");
    DemoScript script;
    script.Command(CmReadWrite)
        .Type("v")
        .Ok()
        .Cancel() // the differences window (the buffer is blank, the chip is not)
        .Cancel()
        .Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(Only("OR").size(), 64u);
    EXPECT_FALSE(Exists("COMP.TMP"));
}

TEST_F(ProgramRun, VerifyAfterReadFindsTheSameContents)
{
    Prepare("AT89C1051");
    DemoScript script;
    script.Command(CmReadWrite)
        .Type("r")
        .Ok()
        .Type("v")
        .Ok()
        .Ok() // "Processor and buffer\rare the same contents."
        .Cancel()
        .Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(Only("OR").size(), 2u * 16u);
}

TEST_F(ProgramRun, LockBitsSendsTheChosenSteps)
{
    Prepare("AT89C51");
    DemoScript script;
    script.Command(CmReadWrite)
        .Type("l")
        .Ok()
        .Type("a")
        .Ok() // "~A~ll bits"
        .Ok() // "Lock bits set."
        .Cancel()
        .Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(Only("OL"), (std::vector<std::string>{"OL0301", "OL0302", "OL0303"}));
}

TEST_F(ProgramRun, EraseAsksAndTheBlankCheckThenFindsItBlank)
{
    Prepare("AT89C52");
    DemoScript script;
    script.Command(CmReadWrite)
        .Type("b")
        .Ok()
        .Ok() // not blank: the first byte is named
        .Type("e")
        .Ok()
        .Yes() // "Are you sure to erase ?"
        .Ok()  // "Processor erased."
        .Type("b")
        .Ok()
        .Ok() // "Processor is blank."
        .Cancel()
        .Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(Only("OZ"), (std::vector<std::string>{"OZ03"}));
    EXPECT_EQ(Only("OR").size(), 1u + 128u) << "the first check stops at block 0";
}

TEST_F(ProgramRun, AutoErasesProgramsVerifiesAndLocksAsChosen)
{
    Prepare("AT89C2051");
    DemoScript script;
    script.Command(CmReadWrite)
        .Type("a")
        .Ok()
        .Yes() // "Are you sure to erase, write\r and verify ?"
        .Type("a")
        .Ok() // "~A~ll bits" of the 2051 group (parameter 02): steps 1 and 2
        .No() // "Repeat AUTO again ?"
        .Cancel()
        .Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(Only("OZ").size(), 1u);
    EXPECT_EQ(Only("OW").size(), 32u);
    EXPECT_EQ(Only("OR").size(), 32u);
    EXPECT_EQ(Only("OL"), (std::vector<std::string>{"OL0201", "OL0202"}));
}

TEST_F(ProgramRun, AutoWithNoneSendsNoLockStep)
{
    Prepare("AT89C51", false);
    DemoScript script;
    script.Command(CmReadWrite).Type("a").Ok().Yes().Type("n").Ok().No().Cancel().Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(Only("OW").size(), 64u);
    EXPECT_TRUE(Only("OL").empty());
}

// The buffer dump written at start-up replaces a link planted at its name
// instead of writing the file it points to, and a FIFO there does not hold the
// start-up; at the end the program removes its own file only.
TEST_F(ProgramRun, WorkFilesPlantedAsALinkOrAFifoAreNeverWrittenThrough)
{
    for (bool fifo : {false, true}) {
        WriteConfig(Defaults());
        std::ofstream(Path("victim.txt"), std::ios::binary) << "keep me";
        if (fifo)
            ASSERT_EQ(::mkfifo(Path("BUFFER.TMP").c_str(), 0600), 0);
        else
            std::filesystem::create_symlink("victim.txt", Path("BUFFER.TMP"));
        DemoScript script;
        script.Exit();
        EXPECT_EQ(Run(script), 0);
        EXPECT_EQ(File("victim.txt"), "keep me");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path("BUFFER.TMP"))))
            << "the dump replaced what stood at the name, and went at the end";
    }
}

TEST_F(ProgramRun, AltXAnsweredNoKeepsTheProgramRunning)
{
    WriteConfig(Defaults());
    DemoScript script;
    script.Key(KbAltX).No().Command(CmInformation).Ok().Exit();
    EXPECT_EQ(Run(script), 0);
}

TEST_F(ProgramRun, AltXAnsweredYesEndsWithExitCodeOne)
{
    WriteConfig(Defaults());
    DemoScript script;
    script.AltXYes();
    EXPECT_EQ(Run(script), 1);
}

TEST_F(ProgramRun, SigtermEndsTheProgramWithoutTheQuestion)
{
    WriteConfig(Defaults());
    EXPECT_EQ(RunAndSignal(SIGTERM), 1);
    EXPECT_FALSE(Exists("BUFFER.TMP"));
}

// A signal ends the program also while a replay runs (which drops the keyboard) and
// while a dialog runs modally (which alone would see the signal's Alt-X): the
// dialogs are cancelled and the program ends with exit code 1.
TEST_F(ProgramRun, SigtermEndsAReplayWithAnOpenDialog)
{
    struct Case {
        const char* Name;
        uint16_t Command;
    };
    for (const Case& c : {Case{"preferences", CmPreferences}, Case{"fill value", CmFillBuffer},
                          Case{"read & write loop", CmReadWrite}, Case{"file dialog", CmOpenHex}}) {
        SCOPED_TRACE(c.Name);
        WriteConfig(Defaults());
        std::filesystem::remove(Path("BUFFER.TMP"));
        DemoScript script;
        script.Command(c.Command); // replayed again and again: the dialog stays open
        script.WriteTo(Path("vel52.SRD"));
        EXPECT_EQ(Start({"PLAY"}, SIGTERM), 1);
        EXPECT_FALSE(Exists("BUFFER.TMP"));
    }
}

// The read-out window runs modally too, over the Read & write dialog.
TEST_F(ProgramRun, SigtermEndsAReplayWithTheReadOutWindowOpen)
{
    Prepare("AT89C51");
    DemoScript script;
    script.Command(CmReadWrite).Type("s").Ok(); // Show: the read-out window
    script.WriteTo(Path("vel52.SRD"));
    EXPECT_EQ(Start({"PLAY"}, SIGTERM), 1);
    EXPECT_GE(Count("OR"), 1); // the window had been reached
}

TEST_F(ProgramRun, FileExitThroughTheMenuEndsWithExitCodeZero)
{
    WriteConfig(Defaults());
    DemoScript script;
    script.Key(KbF10)
        .Command(CmMenu)  // F10 posts the menu command
        .Type("f")        // the File pull-down
        .Type("x")        // "E~x~it "
        .Command(CmQuit); // posted by the menu
    EXPECT_EQ(Run(script), 0);
}

TEST_F(ProgramRun, TheProgramsTemporaryFilesAreGoneAfterTheEnd)
{
    Prepare("AT89C51");
    for (const char* foreign : {"buffer.tmp", "OTHER.TMP"})
        std::ofstream(Path(foreign)) << "not ours";
    DemoScript script;
    script.Command(CmReadWrite)
        .Type("s")
        .Ok()
        .Cancel() // READ.TMP
        .Type("v")
        .Ok()
        .Cancel() // COMP.TMP
        .Cancel()
        .Exit(); // BUFFER.TMP since the start
    EXPECT_EQ(Run(script), 0);
    for (const char* own : {"BUFFER.TMP", "READ.TMP", "COMP.TMP"})
        EXPECT_FALSE(Exists(own)) << own;
    EXPECT_EQ(File("buffer.tmp"), "not ours");
    EXPECT_EQ(File("OTHER.TMP"), "not ours");
}

TEST_F(ProgramRun, OnEgaTheScreenHas350Lines)
{
    WriteConfig(Defaults());
    Env["VEL52_ADAPTER"] = "EGA";
    DemoScript script;
    script.Command(CmInformation).Ok().Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(ScreenSize(), std::make_pair(640, 350));
    const Picture screen = Screen();
    ASSERT_EQ(screen.Height, 350);
    EXPECT_EQ(screen.ColoursIn(4, 23, 375, 54), 1u) << "no toolbar: the desktop's background alone";
}

TEST_F(ProgramRun, GraphicModeZeroGivesA200LineScreen)
{
    WriteConfig(Defaults());
    DemoScript script;
    script.Exit();
    EXPECT_EQ(Run(script, {"GRAPHICMODE0"}), 0);
    EXPECT_EQ(ScreenSize(), std::make_pair(640, 200));
}

} // namespace

// The GUI half of scripts/soak.sh: with VEL52_SOAK_PASSES=N one session of the
// program reads, programs, verifies and shows an AT89C52 N times over (the script
// watches the process meanwhile). Skipped in the ordinary runs.
TEST_F(ProgramRun, SoakSessionCyclesReadProgramVerifyAndShow)
{
    const char* passes = std::getenv("VEL52_SOAK_PASSES");
    if (!passes || std::atoi(passes) <= 0)
        GTEST_SKIP() << "a soak runs only from scripts/soak.sh";
    Prepare("AT89C52");
    DemoScript script;
    script.Command(CmReadWrite);
    for (int pass = 0; pass < std::atoi(passes); ++pass)
        script.Type("r")
            .Ok() // into the buffer
            .Type("p")
            .Ok() // back into the chip
            .Type("v")
            .Ok()
            .Ok() // "the same contents"
            .Type("s")
            .Ok()
            .Cancel(); // the read-out window
    script.Cancel().Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(Only("OR").size(), static_cast<size_t>(std::atoi(passes)) * 3u * 128u);
}

} // namespace VEL52_UNIT
} // namespace
