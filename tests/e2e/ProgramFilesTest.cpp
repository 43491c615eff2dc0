// The program run as a whole with files: opening binary and Intel HEX files into
// the buffer, saving ranges of it, the overwrite question, filling and editing the
// buffer, and the settings dialogs that end up in VEL52.CFG.
#include "tests/e2e/E2eFixture.h"

#include "services/FileDialog.h"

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
} // namespace
