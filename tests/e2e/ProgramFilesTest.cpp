// The program run as a whole with files: opening binary and Intel HEX files into
// the buffer, saving ranges of it, the overwrite question, filling and editing the
// buffer, and the settings dialogs that end up in VEL52.CFG.
#include "tests/e2e/E2eFixture.h"

#include "services/FileDialog.h"

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

class ProgramFiles : public EndToEnd {
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        WriteConfig(Defaults());
    }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(Path(name), std::ios::binary);
        out << bytes;
    }

    // Replaces the text of the focused input line.
    static void Retype(DemoScript& script, const std::string& text, int oldLength)
    {
        script.Key(KbEnd);
        for (int i = 0; i < oldLength; ++i)
            script.Key(KbBack);
        script.Type(text);
    }

    // The file dialog of Open: from the list back to the name field, the name typed,
    // Enter (which posts the Open button's command).
    static void Open(DemoScript& script, uint16_t command, const std::string& name)
    {
        script.Command(command).Key(KbShiftTab).Type(name).Key(KbEnter).Command(CmFileOpen);
    }

    // The save dialog (the name field has the focus), then the range dialog.
    static void Save(DemoScript& script, uint16_t command, const std::string& name, const std::string& first,
                     const std::string& last)
    {
        script.Command(command).Type(name).Key(KbEnter).Command(CmFileSave);
        Retype(script, first, 4);
        script.Key(KbTab);
        Retype(script, last, 4);
        script.Ok();
    }

    static std::string Bytes(std::initializer_list<int> values)
    {
        std::string bytes;
        for (int v : values)
            bytes += static_cast<char>(v);
        return bytes;
    }
};

TEST_F(ProgramFiles, ABinaryFileOpensAtTheGivenAddress)
{
    std::string image;
    for (int i = 0; i < 16; ++i)
        image += static_cast<char>(0x30 + i * 3);
    Write("prog.bin", image);
    DemoScript script;
    Open(script, CmOpenBinary, "prog.bin");
    Retype(script, "1000", 4); // "At address :"
    script.Ok();
    Save(script, CmSaveBinary, "out.bin", "0FFF", "1010");
    script.Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(File("out.bin"), "\xFF" + image + "\xFF") << "the bytes at 1000, blank around them";
}

const std::string HexFile = ":0400000001020304F2\r\n:00000001FF\r\n";

TEST_F(ProgramFiles, AnIntelHexFileLoadsItsRecords)
{
    Write("prog.hex", HexFile);
    DemoScript script;
    Open(script, CmOpenHex, "prog.hex");
    Save(script, CmSaveBinary, "out.bin", "0000", "0005");
    script.Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(File("out.bin"), Bytes({0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF}));
}

TEST_F(ProgramFiles, SavingAsIntelHexWritesExactRecordsUnderANameWithTheExtension)
{
    Write("prog.hex", HexFile);
    DemoScript script;
    Open(script, CmOpenHex, "prog.hex");
    Save(script, CmSaveHex, "out", "0000", "0013");
    script.Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_FALSE(Exists("out"));
    EXPECT_EQ(File("out.hex"), ":1000000001020304FFFFFFFFFFFFFFFFFFFFFFFFF2\r\n"
                               ":04001000FFFFFFFFF0\r\n"
                               ":00000001FF\r\n");
}

TEST_F(ProgramFiles, SavingOverAnExistingFileAsksFirst)
{
    Write("yes.bin", "old content");
    Write("no.bin", "old content");
    DemoScript script;
    Save(script, CmSaveBinary, "yes.bin", "0000", "0003");
    script.Yes(); // "File exists.\rOverwrite ? "
    Save(script, CmSaveBinary, "no.bin", "0000", "0003");
    script.No();
    script.Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(File("yes.bin"), Bytes({0xFF, 0xFF, 0xFF, 0xFF})) << "Yes replaces the file";
    EXPECT_EQ(File("no.bin"), "old content") << "No keeps it";
}

TEST_F(ProgramFiles, FillSetsEveryByteOfTheBuffer)
{
    DemoScript script;
    script.Command(CmFillBuffer);
    Retype(script, "A5", 2); // "Value :"
    script.Ok();
    Save(script, CmSaveBinary, "all.bin", "0000", "1FFF");
    script.Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(File("all.bin"), std::string(8192, '\xA5'));
}

TEST_F(ProgramFiles, AnEditedByteIsInTheBufferAfterEnter)
{
    DemoScript script;
    // Each digit posts a Right key, which the replay holds next.
    script.Command(CmEditBuffer).Type("3").Key(KbRight).Type("c").Key(KbRight).Key(KbEnter);
    Save(script, CmSaveBinary, "out.bin", "0000", "0001");
    script.Exit();
    EXPECT_EQ(Run(script), 0);
    EXPECT_EQ(File("out.bin"), Bytes({0x3C, 0xFF}));
}

TEST_F(ProgramFiles, TheSerialLineDialogSwitchesToCom1)
{
    DemoScript script;
    script.Command(CmSerialLine).Type("1").Ok().Exit();
    EXPECT_EQ(Run(script), 0);
    const std::string cfg = File(ConfigFileName);
    ASSERT_EQ(cfg.size(), ConfigRecordSize);
    EXPECT_EQ(static_cast<uint8_t>(cfg[46]), 1);
}

TEST_F(ProgramFiles, APreferenceSurvivesARestart)
{
    DemoScript first;
    first.Command(CmPreferences).Type("f").Ok().Exit(); // "Mouse ~f~aster" off
    EXPECT_EQ(Run(first), 0);
    std::string cfg = File(ConfigFileName);
    ASSERT_EQ(cfg.size(), ConfigRecordSize);
    EXPECT_EQ(static_cast<uint8_t>(cfg[92]), 0);

    // The second start shows the kept setting: confirming the dialog with another
    // box changed saves Mouse faster still off.
    DemoScript second;
    second.Command(CmPreferences).Type("l").Ok().Exit(); // "Check ~l~ine at start-up" on
    EXPECT_EQ(Run(second), 0);
    cfg = File(ConfigFileName);
    ASSERT_EQ(cfg.size(), ConfigRecordSize);
    EXPECT_EQ(static_cast<uint8_t>(cfg[92]), 0);
    EXPECT_EQ(static_cast<uint8_t>(cfg[93]), 1);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
