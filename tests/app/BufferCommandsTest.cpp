// The buffer commands and their dialogs: the hexadecimal fields, the address range
// dialog and its refusals, open with the masks and the load address, save with the
// proposed range, the extensions and the overwrite question, fill and show with the
// buffer window they leave.
#include "tests/app/AppCommandFixture.h"
#include "tests/support/Own.h"

#include "app/BufferCommands.h"
#include "buffer/DumpFile.h"
#include "buffer/HexFile.h"
#include "kit/Button.h"
#include "kit/Desktop.h"
#include "kit/InputLine.h"
#include "platform/SystemError.h"
#include "services/FileDialog.h"
#include "services/FileList.h"
#include "tests/app/FullDisk.h"
#include "tests/app/OrdinaryUser.h"
#include "windows/TextViewer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Input is scripted ahead of the call: AtTop actions, keys and message answers are queued first,
// and the command under test then works through them in that order while its dialogs run. The
// queue must therefore match the dialogs one for one and end with a key that closes the last of
// them. Checks on results come after the command returns.
class BufferCommandsTest : public AppCommandTest {
protected:
    // The file dialog on top gets the name typed into its name field (and the mask
    // into its mask field), then Enter.
    void ChooseFile(const std::string& name, const std::string& mask = "")
    {
        // The action runs later, when the command has opened its dialog, so it holds copies of
        // name and mask; references to the parameters would be dead by then. The mask is set
        // before the name, and the name line is selected so that Enter confirms the typed name.
        AtTop<FileDialog>([name, mask](FileDialog& dialog) {
            if (!mask.empty())
                dialog.MaskLine->SetData(mask);
            dialog.NameLine->Select();
            dialog.NameLine->SetData(name);
        });
        Root.Key(KbEnter);
    }

    // The address range dialog on top is confirmed as it is.
    void AcceptRange() { Root.Key(KbEnter); }

    // Opens a binary file of the working directory at the address.
    void OpenBinary(const std::string& name, const std::string& address)
    {
        // Three dialog steps are queued before the command starts: the file name with its Enter,
        // the address typed over the proposed one, and the Enter that confirms it.
        ChooseFile(name);
        Type(address);
        Root.Key(KbEnter);
        OpenBufferCommand(false);
    }

    // A rising byte pattern that wraps after FF, so a shifted or cut load shows. Bytes(32, 1)
    // gives 01 to 20 hex; a count above 256 repeats the sequence.
    static std::string Bytes(int count, int first = 0)
    {
        std::string bytes;
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<char>((first + i) & 0xFF));
        return bytes;
    }

    // The first row without its line end. If the file has no CR LF, find gives npos and the whole
    // text comes back.
    static std::string FirstLine(const std::string& file)
    {
        const std::string text = ReadFile(file);
        return text.substr(0, text.find("\r\n"));
    }

    // The processor with this device code is the current one (its memory is the
    // proposed save range).
    static void SelectProcessor(int device)
    {
        // Both fields together pick the processor. The change stays in the application state until
        // it is set again, so a loop over devices has to set it for each case.
        TheAppState().Link().Chip.Device = static_cast<int16_t>(device);
        TheAppState().Link().Chip.Manufacturer = ManufacturerAtmel;
    }

    // The placeholder lets a comparison fail with readable text when there is no window, in place
    // of a null dereference.
    std::string BufferTitle() const { return BufferWindow() ? BufferWindow()->Title : std::string("<none>"); }
};

using HexFieldTest = BufferCommandsTest;
using AddressRangeTest = BufferCommandsTest;
using OpenBufferTest = BufferCommandsTest;
using SaveBufferTest = BufferCommandsTest;
using FillBufferTest = BufferCommandsTest;

// --- the hexadecimal fields ------------------------------------------------------------------

TEST_F(HexFieldTest, AskHexTakesOnlyHexDigitsInCapitals)
{
    // The text is both input and result: it fills the field at the start and receives what the
    // field holds at the end.
    std::string text = "00";
    AtTop<InputDialog>([](InputDialog& dialog) {
        EXPECT_EQ(dialog.Title, "Input :");
        EXPECT_EQ(Relative(*dialog.Line), Rect(10, 50, 55, 66));
        EXPECT_EQ(dialog.Line->MaxLen, 2);
        EXPECT_EQ(dialog.Current, dialog.Line);
    });
    // Of the four keys, a and 5 are taken and raised to capitals, g is no hex digit, and 1 would
    // be a third character in a field of two.
    Type("a5g1"); // the marked "00" goes; g is refused; a third digit does not fit
    AtTop<InputDialog>([this](InputDialog& dialog) {
        EXPECT_EQ(dialog.Line->Data, "A5");
        Snapshot("fill-value");
    });
    Root.Key(KbEnter);
    EXPECT_EQ(AskHex("Value :\r (hex)", text, 2), CmOK);
    EXPECT_EQ(text, "A5");
}

// The caller's string changes even when the answer is CmCancel, so a caller that must keep its old
// value has to look at the result and not at the text.
TEST_F(HexFieldTest, AskHexGivesTheTextBackAlsoOnCancel)
{
    std::string text = "0000";
    AtTop<InputDialog>([](InputDialog& dialog) {
        // The field's width follows the digit count: 61 for four digits here against 45 for two,
        // which is 8 more for each further digit.
        EXPECT_EQ(Relative(*dialog.Line), Rect(10, 50, 71, 66));
        EXPECT_EQ(dialog.Line->MaxLen, 4);
    });
    // Z and z are refused and leave no gap, so 1, f, 3 and e fill the four places; the 9 finds the
    // field full. The result is 1F3E.
    Type("1fZz3e9");
    Root.Key(KbEsc);
    EXPECT_EQ(AskHex("At address :\r (hex)", text, 4), CmCancel);
    EXPECT_EQ(text, "1F3E");
}

TEST_F(HexFieldTest, ALongPathKeepsItsEndInTheTitle)
{
    EXPECT_EQ(FileWindowTitle("/home/user/prog.bin"), "/home/user/prog.bin");
    // The path has 1 + 100 + 13 = 114 characters. The title cuts it at the front, and the three
    // dots count towards MaxFileTitle, so the file name at the end stays readable.
    const std::string longPath = "/" + std::string(100, 'd') + "/firmware.hex";
    const std::string title = FileWindowTitle(longPath);
    EXPECT_EQ(title.size(), MaxFileTitle);
    EXPECT_EQ(title.substr(0, 3), "...");
    EXPECT_EQ(title.substr(title.size() - 13), "/firmware.hex");
    // The two letters that take two bytes each in UTF-8 become one byte each, A9 and A1, while the
    // plain ASCII around them is unchanged.
    EXPECT_EQ(FileWindowTitle("/tmp/p\xC5\x99\xC3\xADklad.bin"), "/tmp/p\xA9\xA1klad.bin") << "in the code page";
}

// Blanks on either side are skipped and small letters are read like capitals. An empty or blank
// field counts as 0, not as an error, so it passes as address 0000.
TEST_F(HexFieldTest, FieldValuesIgnoreBlanks)
{
    EXPECT_EQ(HexFieldValue("1000"), 0x1000);
    EXPECT_EQ(HexFieldValue(" 1F "), 0x1F);
    EXPECT_EQ(HexFieldValue("ffff"), 0xFFFF);
    EXPECT_EQ(HexFieldValue(""), 0);
    EXPECT_EQ(HexFieldValue("   "), 0);
}

// --- the address range dialog ----------------------------------------------------------------

TEST_F(AddressRangeTest, DialogLayout)
{
    std::string first = "0000";
    std::string last = "07FF";
    AtTop<AddressRangeDialog>([this](AddressRangeDialog& dialog) {
        EXPECT_EQ(dialog.Title, "Input :");
        EXPECT_EQ(dialog.Bounds, Rect(189, 179, 449, 299)) << "260 x 120 around the centre";
        std::vector<StaticText*> texts = ChildrenOf<StaticText>(dialog);
        // ChildrenOf gives the lower label first; after the reversal index 0 is the upper one, in
        // reading order.
        std::reverse(texts.begin(), texts.end());
        // A failed ASSERT leaves only this action, not the test. The Esc queued below still closes
        // the dialog, so the call to AskAddressRange returns in that case too.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0]->Text, "Od adresy (hex): ");
        EXPECT_EQ(Relative(*texts[0]), Rect(10, 27, 130, 43));
        EXPECT_EQ(texts[1]->Text, "Do adresy (hex): ");
        EXPECT_EQ(Relative(*texts[1]), Rect(10, 50, 130, 66));
        EXPECT_EQ(Relative(*dialog.FromLine), Rect(150, 27, 206, 43));
        EXPECT_EQ(Relative(*dialog.ToLine), Rect(150, 50, 206, 66));
        EXPECT_EQ(dialog.FromLine->MaxLen, 4);
        EXPECT_EQ(dialog.ToLine->MaxLen, 4);
        EXPECT_EQ(dialog.FromLine->Data, "0000");
        EXPECT_EQ(dialog.ToLine->Data, "07FF");
        EXPECT_EQ(dialog.Current, dialog.FromLine) << "the first address is asked first";
        std::vector<Button*> buttons = ChildrenOf<Button>(dialog);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(Relative(*buttons[0]), Rect(103, 97, 161, 113));
        Snapshot("address-range");
    });
    Root.Key(KbEsc);
    EXPECT_EQ(AskAddressRange(first, last), CmCancel);
}

TEST_F(AddressRangeTest, TypedAddressesAreHexadecimal)
{
    std::string first = "0000";
    std::string last = "0FFF";
    // Tab marks the text of the next field, so typing replaces it there as well. The x is dropped
    // and leaves 10; the fifth character c does not fit and leaves 1A3F.
    Type("1x0");     // the marked 0000 goes; x is refused
    Root.Key(KbTab); // on to the last address, whose text is marked
    Type("1a3fc");   // four digits fit
    Root.Key(KbEnter);
    EXPECT_EQ(AskAddressRange(first, last), CmOK);
    // The text comes back as typed, without leading zeros; callers have to take its value and not
    // rely on four characters.
    EXPECT_EQ(first, "10");
    EXPECT_EQ(last, "1A3F");
}

// A range the buffer cannot give is refused with a message and the dialog stays,
// so the user can put it right; Esc still leaves with the texts as typed.
TEST_F(AddressRangeTest, RangesOutsideTheBufferAreRefused)
{
    struct Case {
        const char* first;
        const char* last;
    };
    // The buffer ends at 1FFF. The first two ranges run past it, 2000 being the first address
    // outside; the third has its end before its start; the last lies wholly outside although its
    // two ends are in order.
    const Case refused[] = {{"0000", "FFFF"}, {"0000", "2000"}, {"1000", "0FFF"}, {"2000", "2000"}};
    for (const Case& c : refused) {
        Messages.clear();
        std::string first = c.first;
        std::string last = c.last;
        // The order matters: Enter sends the range, the message is answered, the action finds the
        // same dialog on top again, and Esc leaves it. If a bad range were accepted, the keys left
        // over would have no dialog to go to.
        Root.Key(KbEnter);
        AnswerMessage();
        AtTop<AddressRangeDialog>([](AddressRangeDialog&) {}); // still open
        Root.Key(KbEsc);
        EXPECT_EQ(AskAddressRange(first, last), CmCancel) << c.first << "-" << c.last;
        ASSERT_EQ(Messages.size(), 1u) << c.first << "-" << c.last;
        EXPECT_EQ(MessageTitles.back(), "Error");
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
}

TEST_F(AddressRangeTest, ARefusedRangeCanBePutRight)
{
    std::string first = "0000";
    std::string last = "FFFF";
    Root.Key(KbEnter);
    AnswerMessage();
    // After the refusal the focus is still on the first address, so one Tab reaches the last one
    // and marks it; 1FFF then replaces FFFF whole.
    Root.Key(KbTab);
    Type("1FFF");
    Root.Key(KbEnter);
    EXPECT_EQ(AskAddressRange(first, last), CmOK);
    EXPECT_EQ(last, "1FFF");
    EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(AddressRangeTest, TheWholeBufferAndSingleBytesAreAccepted)
{
    // Both ends belong to the range: 0000-1FFF is all 8192 bytes, and equal ends give one byte.
    // 1FFF-1FFF tests the last address, and 0-0 shows that a short text is enough.
    const std::pair<const char*, const char*> accepted[] = {{"0000", "1FFF"}, {"1FFF", "1FFF"}, {"0", "0"}};
    for (const auto& [firstText, lastText] : accepted) {
        std::string first = firstText;
        std::string last = lastText;
        Root.Key(KbEnter);
        EXPECT_EQ(AskAddressRange(first, last), CmOK) << firstText << "-" << lastText;
    }
    EXPECT_TRUE(Messages.empty());
}

// --- show and fill ---------------------------------------------------------------------------

TEST_F(FillBufferTest, ShowCreatesTheBufferWindowOverTheDump)
{
    // One byte differs from the blank FF, and it stands first in the second row, so the dump check
    // below tests the row order as well as the contents.
    TheBuffer()[0x10] = 0x41;
    ShowBufferCommand();
    ASSERT_NE(BufferWindow(), nullptr);
    EXPECT_EQ(BufferWindow()->Title, "B U F F E R");
    EXPECT_EQ(BufferWindow()->Bounds, TheAppState().BufferWindowBounds());
    EXPECT_EQ(BufferWindow()->Colours, &WindowColours);
    EXPECT_EQ(TheDesktop->TopWindow(), BufferWindow());
    EXPECT_EQ(BufferWindow()->Viewer->LineCount(), 512);
    const std::string dump = ReadFile(BufferDumpName);
    // The 8192 bytes make 512 rows of 16, and a row takes 76 characters with its line end. Row n
    // therefore starts at n * 76, which is how the tests find a row in the file.
    EXPECT_EQ(dump.size(), 512u * 76u);
    EXPECT_EQ(dump.substr(76, 30), "0010  41 FF FF FF FF FF FF FF ");
}

TEST_F(FillBufferTest, FillWithA5ReplacesTheBufferWindowByANewOne)
{
    // With this setting on, a fill puts a new window in place of the old one. The file's name must
    // go from the title, as the contents no longer come from that file.
    Config.BufferAlwaysShown = true;
    WriteFile("prog.bin", Bytes(16));
    OpenBinary("prog.bin", "0000");
    ASSERT_EQ(BufferTitle(), FileWindowTitle(InWorkDir("prog.bin")));

    Type("A5");
    Root.Key(KbEnter);
    FillBufferCommand();
    EXPECT_TRUE(std::all_of(TheBuffer().begin(), TheBuffer().end(), [](uint8_t b) { return b == 0xA5; }));
    EXPECT_EQ(BufferTitle(), "B U F F E R");
    EXPECT_EQ(TheDesktop->WindowCount(), 1) << "the old window went";
    EXPECT_EQ(FirstLine(BufferDumpName).substr(0, 12), "0000  A5 A5 ");
}

// Without the setting a fill changes the buffer but does not rewrite the dump, so the two differ
// until the next ShowBufferCommand. Code that reads the dump after such a fill gets the old bytes.
TEST_F(FillBufferTest, WithoutBufferAlwaysShownTheWindowIsClosed)
{
    Config.BufferAlwaysShown = false;
    ShowBufferCommand();
    ASSERT_NE(BufferWindow(), nullptr);
    Type("3c");
    Root.Key(KbEnter);
    FillBufferCommand();
    EXPECT_EQ(TheBuffer()[0], 0x3C);
    EXPECT_EQ(TheBuffer()[BufferSize - 1], 0x3C);
    EXPECT_EQ(BufferWindow(), nullptr);
    EXPECT_EQ(TheDesktop->WindowCount(), 0);
    EXPECT_EQ(FirstLine(BufferDumpName).substr(0, 9), "0000  FF ") << "the dump waits for the next show";

    ShowBufferCommand();
    EXPECT_EQ(FirstLine(BufferDumpName).substr(0, 9), "0000  3C ");
    EXPECT_EQ(BufferTitle(), "B U F F E R");
}

TEST_F(FillBufferTest, CancelLeavesTheBufferAlone)
{
    ShowBufferCommand();
    // The pointer is kept to tell the same window from a new one with the same title: a cancelled
    // fill must not rebuild it.
    ListingWindow* window = BufferWindow();
    Type("12");
    Root.Key(KbEsc);
    FillBufferCommand();
    EXPECT_EQ(TheBuffer()[0], 0xFF);
    EXPECT_EQ(BufferWindow(), window);
}

// --- open --------------------------------------------------------------------------------------

TEST_F(OpenBufferTest, ABinaryFileLoadsAtTheAddressGivenUnderItsName)
{
    // The bytes 01 to 20 go to 1000 to 101F. The checks on 0FFF and 1020 show that the neighbours
    // on both sides keep their FF.
    WriteFile("prog.bin", Bytes(32, 1));
    OpenBinary("prog.bin", "1000");
    EXPECT_EQ(TheBuffer()[0x0FFF], 0xFF);
    EXPECT_EQ(TheBuffer()[0x1000], 0x01);
    EXPECT_EQ(TheBuffer()[0x101F], 0x20);
    EXPECT_EQ(TheBuffer()[0x1020], 0xFF);
    ASSERT_NE(BufferWindow(), nullptr);
    EXPECT_EQ(BufferWindow()->Title, FileWindowTitle(InWorkDir("prog.bin")));
    EXPECT_EQ(BufferWindow()->Bounds, TheAppState().BufferWindowBounds());
    const std::string dump = ReadFile(BufferDumpName);
    // Address 1000 hex is row 1000 / 10 = 100 hex, that is row 256, which starts at character 256
    // * 76 = 19456 of the dump.
    EXPECT_EQ(dump.substr(0x100 * 76, 12), "1000  01 02 ");
    EXPECT_EQ(Config.BinaryMask, "*.bin");
    // An accepted open changes the mask in memory and also stores it, so both copies are compared.
    EXPECT_EQ(StoredConfig().BinaryMask, "*.bin");
}

TEST_F(OpenBufferTest, TheAddressPromptStartsAtZero)
{
    WriteFile("prog.bin", Bytes(4, 0x10));
    ChooseFile("prog.bin");
    AtTop<InputDialog>([](InputDialog& dialog) {
        EXPECT_EQ(dialog.Line->Data, "0000");
        EXPECT_EQ(dialog.Line->MaxLen, 4);
        std::vector<StaticText*> texts = ChildrenOf<StaticText>(dialog);
        std::reverse(texts.begin(), texts.end());
        // The prompt is one string with a CR in it, and the dialog makes one text of each part;
        // hence two labels, the second with its leading blank.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0]->Text, "At address :");
        EXPECT_EQ(texts[1]->Text, " (hex)");
    });
    Root.Key(KbEnter);
    OpenBufferCommand(false);
    EXPECT_EQ(TheBuffer()[0], 0x10);
    EXPECT_EQ(TheBuffer()[3], 0x13);
}

TEST_F(OpenBufferTest, ALoadAddressOutsideTheBufferIsRefusedAndTheBoxStays)
{
    WriteFile("prog.bin", Bytes(16));
    ChooseFile("prog.bin");
    // 2000 is the first address past the buffer. After the message the box still holds the refused
    // text, and Esc then gives up the whole open: no load, no window and no dump.
    Type("2000");
    Root.Key(KbEnter);
    AnswerMessage();
    AtTop<InputDialog>([](InputDialog& dialog) { EXPECT_EQ(dialog.Line->Data, "2000"); });
    Root.Key(KbEsc);
    OpenBufferCommand(false);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(MessageTitles[0], "Error");
    EXPECT_EQ(TheBuffer()[0], 0xFF);
    EXPECT_EQ(BufferWindow(), nullptr);
    EXPECT_FALSE(Exists(BufferDumpName));
}

TEST_F(OpenBufferTest, AnIntelHexFileRetitlesTheBufferWindow)
{
    ShowBufferCommand();
    ListingWindow* window = BufferWindow();
    ASSERT_NE(window, nullptr);
    // The first record holds four bytes for address 0000: 04 + 01 + 02 + 03 + 04 is 0E, and the
    // checksum F2 brings the sum to 100 hex. The second is the end record. The address stands in
    // the records, so no address dialog is scripted for a hex file.
    WriteFile("fw.hex", ":0400000001020304F2\r\n:00000001FF\r\n");
    ChooseFile("fw.hex");
    OpenBufferCommand(true);
    // A load keeps an existing window and renews its title and its lines, whereas a fill makes a
    // new one. Pointers to the window stay valid across an open.
    EXPECT_EQ(BufferWindow(), window) << "the same window shows the new contents";
    EXPECT_EQ(window->Title, FileWindowTitle(InWorkDir("fw.hex")));
    EXPECT_EQ(TheBuffer()[0], 0x01);
    EXPECT_EQ(TheBuffer()[3], 0x04);
    EXPECT_EQ(FirstLine(BufferDumpName).substr(0, 18), "0000  01 02 03 04 ");
    EXPECT_NE(window->Viewer->Lines, nullptr);
    EXPECT_EQ(TheDesktop->WindowCount(), 1);
}

TEST_F(OpenBufferTest, TheBufferWindowComesToTheFront)
{
    ShowBufferCommand();
    ListingWindow* window = BufferWindow();
    auto* other = new Window(Rect(100, 200, 300, 300), "Other");
    ASSERT_TRUE(TheDesktop->InsertWindow(Own(other)));
    // Without this check the test could pass with the buffer window in front from the start, and
    // would say nothing about the open raising it.
    ASSERT_EQ(TheDesktop->TopWindow(), other);
    WriteFile("fw.hex", ":0400000001020304F2\r\n:00000001FF\r\n");
    ChooseFile("fw.hex");
    OpenBufferCommand(true);
    EXPECT_EQ(TheDesktop->TopWindow(), window);
}

TEST_F(OpenBufferTest, AFailedLoadChangesNeitherTheDumpNorTheWindow)
{
    // The same record with F2 is accepted in the tests above, so the checksum is what turns this
    // one down. The load has to be checked before the buffer changes: byte 0 is still FF
    // afterwards.
    WriteFile("bad.hex", ":0400000001020304F3\r\n"); // wrong checksum
    ChooseFile("bad.hex");
    AnswerMessage();
    OpenBufferCommand(true);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Invalid Intel HEX file\rformat.");
    EXPECT_EQ(BufferWindow(), nullptr);
    EXPECT_FALSE(Exists(BufferDumpName));
    EXPECT_EQ(TheBuffer()[0], 0xFF);
}

// The open dialogs start from the kept masks only while KeepMasks is on; the mask
// used is kept after every accepted open, whether KeepMasks is on or not.
TEST_F(OpenBufferTest, StartMasksFollowKeepMasks)
{
    struct Case {
        bool hex;
        bool keep;
        const char* shown;
    };
    // The kept masks set in the loop differ from the built-in ones, so the mask shown tells which
    // source was used.
    const Case cases[] = {
        {false, false, "*.bin"},
        {false, true, "*.img"},
        {true, false, "*.hex"},
        {true, true, "*.ihx"},
    };
    for (const Case& c : cases) {
        Config.KeepMasks = c.keep;
        Config.BinaryMask = "*.img";
        Config.HexMask = "*.ihx";
        std::string shown;
        bool listFocused = false;
        uint16_t help = 0;
        // The action writes to the locals by reference, which is sound because OpenBufferCommand
        // runs it before this turn of the loop ends. The starting values fail the checks below if
        // the action never runs.
        AtTop<FileDialog>([&](FileDialog& dialog) {
            shown = dialog.MaskText();
            listFocused = dialog.Current == dialog.FileList;
            help = dialog.HelpCtx;
        });
        Root.Key(KbEsc);
        OpenBufferCommand(c.hex);
        EXPECT_EQ(shown, c.shown) << c.hex << c.keep;
        EXPECT_TRUE(listFocused);
        EXPECT_EQ(help, HcOpenFile);
    }
    EXPECT_FALSE(Exists(ConfigFileName)) << "a cancelled open keeps nothing";
}

TEST_F(OpenBufferTest, TheMaskUsedIsKeptEvenWithKeepMasksOff)
{
    Config.KeepMasks = false;
    // One byte, 55, for address 0010: 01 + 10 + 55 is 66 hex, and 9A brings it to 100 hex.
    WriteFile("fw.ihx", ":01001000559A\r\n:00000001FF\r\n");
    ChooseFile("fw.ihx", "*.ihx");
    OpenBufferCommand(true);
    EXPECT_EQ(TheBuffer()[0x10], 0x55);
    EXPECT_EQ(Config.HexMask, "*.ihx");
    EXPECT_EQ(StoredConfig().HexMask, "*.ihx");
    // The two masks are kept apart: a hex open leaves the binary one at its default.
    EXPECT_EQ(Config.BinaryMask, "*.bin");
}

TEST_F(OpenBufferTest, ALongMaskIsKeptToTwentyCharacters)
{
    WriteFile("a.bin", Bytes(1));
    // The mask has 23 characters and the cut is by length alone, so what is kept ends in the
    // middle of the last pattern, with "*.".
    ChooseFile("a.bin", "*.bin;*.rom;*.img;*.dat");
    Root.Key(KbEnter);
    OpenBufferCommand(false);
    EXPECT_EQ(Config.BinaryMask, std::string("*.bin;*.rom;*.img;*.dat").substr(0, 20));
}

// --- save --------------------------------------------------------------------------------------

TEST_F(SaveBufferTest, TheProposedRangeIsTheProcessorsMemory)
{
    struct Case {
        int device;
        const char* last;
    };
    // The last address is the memory size less one: 03FF for 1 KB, 07FF for 2 KB, 0FFF for 4 KB
    // and 1FFF for 8 KB. With no known processor the proposal is FFFF, which the range dialog
    // refuses if it is confirmed unchanged.
    const Case cases[] = {{0x51, "0FFF"}, {0x52, "1FFF"}, {0x11, "03FF"}, {0x21, "07FF"},
                          {0x61, "0FFF"}, {0x62, "1FFF"}, {-1, "FFFF"}};
    for (const Case& c : cases) {
        SelectProcessor(c.device);
        // SelectProcessor has just set a manufacturer, so the case without a processor has to take
        // it back.
        if (c.device < 0)
            TheAppState().Link().Chip.Manufacturer = -1;
        std::string first;
        std::string last;
        ChooseFile("out.bin");
        AtTop<AddressRangeDialog>([&](AddressRangeDialog& dialog) {
            first = dialog.FromLine->Data;
            last = dialog.ToLine->Data;
        });
        Root.Key(KbEsc);
        SaveBufferCommand(false);
        EXPECT_EQ(first, "0000");
        EXPECT_EQ(last, c.last) << std::hex << c.device;
    }
    EXPECT_FALSE(Exists("out.bin"));
}

TEST_F(SaveBufferTest, TheSaveDialogStartsAtTheNameWithTheFixedMask)
{
    // KeepMasks and a kept mask of another kind are set on purpose: an open would start from *.ihx
    // here, but the save dialog must still show *.hex.
    Config.KeepMasks = true;
    Config.HexMask = "*.ihx";
    AtTop<SaveDialog>([](SaveDialog& dialog) {
        EXPECT_EQ(dialog.MaskText(), "*.hex");
        EXPECT_EQ(dialog.Current, dialog.NameLine);
        EXPECT_EQ(dialog.HelpCtx, HcSaveFile);
    });
    Root.Key(KbEsc);
    SaveBufferCommand(true);
}

TEST_F(SaveBufferTest, ARangeIsSavedAsBinaryAndAsIntelHex)
{
    // The largest value is 2F * 3 = 8D hex, so no byte repeats in this stretch and a range shifted
    // by one address would show.
    for (int i = 0; i < 0x30; ++i)
        TheBuffer()[i] = static_cast<uint8_t>(i * 3);
    SelectProcessor(0x21);
    ChooseFile("part.bin");
    Type("0010");
    Root.Key(KbTab);
    Type("001F");
    Root.Key(KbEnter);
    SaveBufferCommand(false);
    // The last address is included: 0010 to 001F is 16 bytes, so the end iterator stands at 20
    // hex.
    EXPECT_EQ(ReadFile("part.bin"), std::string(TheBuffer().begin() + 0x10, TheBuffer().begin() + 0x20));

    ChooseFile("part.hex");
    Type("0");
    Root.Key(KbTab);
    Type("23");
    Root.Key(KbEnter);
    SaveBufferCommand(true);
    // Short texts are enough here too: 0 and 23 give 24 hex, or 36, bytes from address 0.
    EXPECT_EQ(ReadFile("part.hex"), HexText(TheBuffer(), 0, 0x23));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(SaveBufferTest, ANameWithoutADotGetsTheExtension)
{
    std::filesystem::create_directories(WorkDir / "fw.d");
    struct Case {
        bool hex;
        std::string typed;
        std::string mask; // empty: the dialog's own
        std::string written;
    };
    // Two places can add an extension. The dialog takes it from its mask, in the mask's small
    // letters; with *.* it has none to give, and the command adds HEX or BIN in capitals. The
    // written names differ, so no case meets the overwrite question.
    const Case cases[] = {
        {true, "p1", "*.*", "p1.HEX"},
        {false, "p2", "*.*", "p2.BIN"},
        {true, "p3.x", "*.*", "p3.x"},
        {false, "p4", "", "p4.bin"},                           // the dialog adds the mask's extension
        {true, "p5.", "*.*", "p5.HEX"},                        // a final dot still gets one
        {false, InWorkDir("fw.d/img"), "*.*", "fw.d/img.BIN"}, // a dotted directory says nothing
    };
    SelectProcessor(0x11);
    for (const Case& c : cases) {
        ChooseFile(c.typed, c.mask);
        AcceptRange();
        SaveBufferCommand(c.hex);
        EXPECT_TRUE(Exists(c.written)) << c.typed << " " << c.mask;
        // Device 11 hex proposes 0000-03FF, which gives 1024 bytes as binary. The hex text is
        // longer than the data, so its size is taken from HexText.
        EXPECT_EQ(ReadFile(c.written).size(), c.hex ? HexText(TheBuffer(), 0, 0x3FF).size() : 1024u) << c.written;
    }
    EXPECT_TRUE(Messages.empty());
}

// A link that leads nowhere is asked about like a file; after Yes the file it
// names is written and the link stays.
TEST_F(SaveBufferTest, ADanglingLinkIsAskedAboutAndItsTargetWritten)
{
    SelectProcessor(0x11);
    std::filesystem::create_symlink("target.bin", "prog.bin");
    ChooseFile("prog.bin");
    // The overwrite question comes after the range dialog, so the range is accepted first and the
    // answer queued second.
    AcceptRange();
    AnswerMessage('n');
    SaveBufferCommand(false);
    EXPECT_EQ(Messages, std::vector<std::string>{"File exists.\rOverwrite ? "});
    EXPECT_FALSE(Exists("target.bin"));

    ChooseFile("prog.bin");
    AcceptRange();
    AnswerMessage('y');
    SaveBufferCommand(false);
    EXPECT_TRUE(std::filesystem::is_symlink("prog.bin"));
    EXPECT_EQ(ReadFile("target.bin").size(), 1024u);
}

TEST_F(SaveBufferTest, AnExistingFileIsReplacedOnlyAfterYes)
{
    SelectProcessor(0x11);
    WriteFile("prog.bin", "old");
    ChooseFile("prog.bin");
    AcceptRange();
    AnswerMessage('n');
    SaveBufferCommand(false);
    EXPECT_EQ(ReadFile("prog.bin"), "old");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "File exists.\rOverwrite ? ");
    EXPECT_EQ(MessageTitles[0], "Warning");

    ChooseFile("prog.bin");
    AcceptRange();
    // The message closes on Esc with no answer given; the file must survive that just as it
    // survives n.
    AnswerMessage(KbEsc);
    SaveBufferCommand(false);
    EXPECT_EQ(ReadFile("prog.bin"), "old") << "Esc counts as No";

    ChooseFile("prog.bin");
    AcceptRange();
    AnswerMessage('y');
    SaveBufferCommand(false);
    EXPECT_EQ(ReadFile("prog.bin").size(), 1024u);
}

// A file of length zero has nothing to lose. No answer is scripted, and the empty message list
// proves that the question was not put.
TEST_F(SaveBufferTest, AnEmptyFileIsReplacedWithoutAsking)
{
    SelectProcessor(0x11);
    WriteFile("prog.bin", "");
    ChooseFile("prog.bin");
    AcceptRange();
    SaveBufferCommand(false);
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(ReadFile("prog.bin").size(), 1024u);
}

TEST_F(SaveBufferTest, AFailedSaveSaysSo)
{
    SelectProcessor(0x11);
    // The directory does not exist. The range dialog still comes first, so the failure is told
    // only after the range has been accepted.
    ChooseFile(InWorkDir("missing/prog.hex"));
    AcceptRange();
    AnswerMessage();
    SaveBufferCommand(true);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Cannot write to file.");
    EXPECT_EQ(MessageTitles[0], "Error");
}

TEST_F(SaveBufferTest, WithoutAProcessorTheRangeMustBeGiven)
{
    // With no device the proposal 0000-FFFF is larger than the buffer, so plain Enter cannot save;
    // the user has to put the last address right first.
    TheAppState().Link().Chip.Device = -1;
    ChooseFile("all.bin");
    Root.Key(KbEnter); // 0000-FFFF is refused ...
    AnswerMessage();
    Root.Key(KbTab);
    Type("1fff"); // ... and the whole buffer taken
    Root.Key(KbEnter);
    SaveBufferCommand(false);
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(ReadFile("all.bin").size(), static_cast<size_t>(BufferSize));
}

TEST_F(SaveBufferTest, CancelWritesNothing)
{
    SelectProcessor(0x11);
    ChooseFile("prog.bin");
    // Cancel is tried at both stages: this Esc leaves the range dialog after a name was chosen,
    // the next one leaves the file dialog itself.
    Root.Key(KbEsc);
    SaveBufferCommand(false);
    Root.Key(KbEsc);
    SaveBufferCommand(false);
    EXPECT_FALSE(Exists("prog.bin"));
}

// --- a dump that cannot be written ------------------------------------------------------

// The buffer is what the window shows and what Program sends: an open or a fill
// whose BUFFER.TMP cannot be written leaves the buffer, the dump and the window
// as they were.
class FullDiskTest : public BufferCommandsTest {
protected:
    // The buffer window over an old buffer that no file to be loaded holds.
    ListingWindow* ShowOldBuffer()
    {
        // The 16 bytes of a dump row are equal and the value changes from row to row: A0 in row 0,
        // A1 in row 1, 5F in the last. A window row read from the wrong place therefore shows. The
        // cast keeps the low eight bits, so the values repeat after 256 rows.
        for (int i = 0; i < BufferSize; ++i)
            TheBuffer()[static_cast<size_t>(i)] = static_cast<uint8_t>(0xA0 ^ (i >> 4));
        ShowBufferCommand();
        return BufferWindow();
    }

    // The names in the working directory.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before two listings can
        // be compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The window, BUFFER.TMP and the buffer still show `before`, under `title`;
    // the working directory holds what it held (`names`).
    void ExpectUnchanged(ListingWindow* window, const BufferImage& before, const std::string& dump,
                         const std::string& title, const std::vector<std::string>& names)
    {
        EXPECT_TRUE(TheBuffer() == before) << "a Program now would send other bytes than the window shows";
        EXPECT_EQ(ReadFile(BufferDumpName), dump) << "the old dump is intact";
        // This has to hold before the pointer is used below: if the window had been replaced,
        // `window` would point to a deleted object.
        ASSERT_EQ(BufferWindow(), window);
        EXPECT_EQ(TheDesktop->WindowCount(), 1);
        EXPECT_EQ(window->Title, title);
        EXPECT_EQ(window->Viewer->Lines->GetLine(1), DumpLine(before.data(), 0));
        EXPECT_EQ(window->Viewer->Lines->GetLine(512), DumpLine(before.data() + 0x1FF0, 0x1FF0));
        EXPECT_EQ(Names(), names) << "no temporary file is left behind";
    }
};

TEST_F(FullDiskTest, AnOpenWhoseDumpCannotBeWrittenLoadsNothing)
{
    struct Case {
        bool hex;
        const char* name;
        std::string contents;
    };
    const Case cases[] = {
        {false, "new.bin", Bytes(BufferSize, 0x40)},
        {true, "new.hex", ":0400000001020304F2\r\n:00000001FF\r\n"},
    };
    for (const Case& c : cases)
        WriteFile(c.name, c.contents);
    // Doing it before the loop also puts the configuration file into the listing taken there;
    // otherwise the first open could add it and look like a file left behind.
    ASSERT_TRUE(SaveConfig()); // an open keeps its mask there, whatever else fails
    ListingWindow* window = ShowOldBuffer();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messages.clear();
        // The state is taken anew for each case, after the files to load exist, so that only what
        // the open itself does can differ.
        const BufferImage before = TheBuffer();
        const std::string dump = ReadFile(BufferDumpName);
        const std::vector<std::string> names = Names();
        ChooseFile(c.name);
        if (!c.hex) {
            Type("0000");
            Root.Key(KbEnter);
        }
        AnswerMessage();
        {
            // The full disk lasts only for this block, around the command alone. The snapshots
            // before it and the checks after it need the disk to work normally.
            FullDisk full;
            // If the condition could not be set up, the open would succeed and the checks below
            // would fail for the wrong reason.
            ASSERT_TRUE(full.Active);
            OpenBufferCommand(c.hex);
        }
        EXPECT_EQ(Messages, std::vector<std::string>{AppState::BufferDumpFailedText});
        EXPECT_EQ(MessageTitles.back(), "Error");
        ExpectUnchanged(window, before, dump, "B U F F E R", names);
    }

    // With room again the same file loads.
    ChooseFile("new.hex");
    // The same pointer is used again: the window that outlived the failed opens is the one that
    // gets the new contents and title.
    OpenBufferCommand(true);
    EXPECT_EQ(TheBuffer()[0], 0x01);
    EXPECT_EQ(FirstLine(BufferDumpName).substr(0, 18), "0000  01 02 03 04 ");
    EXPECT_EQ(window->Title, FileWindowTitle(InWorkDir("new.hex")));
}

TEST_F(FullDiskTest, AFillWhoseDumpCannotBeWrittenFillsNothing)
{
    // In this mode a fill replaces the window, so this is where a failure could cost the old one.
    // The dump has to be written before the window or the buffer is touched.
    Config.BufferAlwaysShown = true;
    ListingWindow* window = ShowOldBuffer();
    ASSERT_NE(window, nullptr);
    const BufferImage before = TheBuffer();
    const std::string dump = ReadFile(BufferDumpName);
    const std::vector<std::string> names = Names();
    Type("A5");
    Root.Key(KbEnter);
    AnswerMessage();
    {
        FullDisk full;
        ASSERT_TRUE(full.Active);
        FillBufferCommand();
    }
    EXPECT_EQ(Messages, std::vector<std::string>{AppState::BufferDumpFailedText});
    EXPECT_EQ(MessageTitles.back(), "Error");
    ExpectUnchanged(window, before, dump, "B U F F E R", names);
}

// --- saves onto what is no file to write ------------------------------------------------

// The save's own message says it could not write; no critical-error box asks
// about a drive, and nothing reaches the special file.
class SaveTargetTest : public BufferCommandsTest {
protected:
    void SetUp() override
    {
        BufferCommandsTest::SetUp();
        SetFailSystemErrors(false);
        // The function stands in for the critical-error box: it notes the code and answers that
        // the operation fails, so a save that got this far would go on without waiting for a user,
        // but would leave a trace in Asked.
        SetSystemErrorFunction([this](int code, int) {
            Asked.push_back(code);
            return SystemErrorFail;
        });
        SelectProcessor(0x11);
    }
    void TearDown() override
    {
        // The function holds a pointer to this test, so it is taken out before the rest is torn
        // down; a later error would otherwise call into a dead object.
        SetSystemErrorFunction(nullptr);
        BufferCommandsTest::TearDown();
    }

    std::vector<int> Asked; // the codes the critical-error function was asked about
};

TEST_F(SaveTargetTest, ASpecialFileIsRefusedAtOnceAndGetsNothing)
{
    ASSERT_EQ(::mkfifo("prog.bin", 0600), 0);
    ASSERT_EQ(::mkfifo("prog.hex", 0600), 0);
    std::filesystem::create_symlink("prog.hex", "link.hex");
    std::filesystem::create_symlink("/dev/null", "null.bin");
    // Readers wait at both: a save that opened a FIFO would get through to them.
    const int binReader = ::open("prog.bin", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK lets the reading end open although nobody writes; without it the test would hang
    // here.
    const int hexReader = ::open("prog.hex", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(binReader, 0);
    ASSERT_GE(hexReader, 0);
    struct Case {
        bool hex;
        const char* name;
    };
    const Case cases[] = {{false, "prog.bin"}, {true, "prog.hex"}, {true, "link.hex"}, {false, "null.bin"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messages.clear();
        ChooseFile(c.name, "*.*");
        // No range is accepted in this script: the refusal comes straight after the name, before
        // the range dialog and without an overwrite question.
        AnswerMessage();
        const auto start = std::chrono::steady_clock::now();
        SaveBufferCommand(c.hex);
        // Opening a FIFO can block without end, so the time limit is part of the check and not a
        // measure of speed.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(Messages, std::vector<std::string>{"Cannot write to file."});
        EXPECT_EQ(MessageTitles.back(), "Error");
    }
    char byte = 0;
    // An empty FIFO with no writer reads as end of file, 0. Bytes from a save would still be
    // waiting here and give 1.
    EXPECT_EQ(::read(binReader, &byte, 1), 0) << "nothing was written to the FIFO";
    EXPECT_EQ(::read(hexReader, &byte, 1), 0) << "nothing was written through the link";
    ::close(binReader);
    ::close(hexReader);
    EXPECT_TRUE(std::filesystem::is_fifo("prog.bin"));
    EXPECT_TRUE(std::filesystem::is_symlink("link.hex"));
    EXPECT_TRUE(std::filesystem::is_symlink("null.bin"));
    EXPECT_TRUE(Asked.empty()) << "a critical-error box was asked for";
}

TEST_F(SaveTargetTest, AReadOnlyDirectoryGetsTheFileMessage)
{
    std::filesystem::create_directory("locked");
    WriteFile("locked/old.bin", "old");
    ::chmod("locked/old.bin", 0444);
    ::chmod("locked", 0555);
    struct Case {
        bool hex;
        const char* name;
        bool exists;
    };
    const Case cases[] = {
        {false, "locked/new.bin", false}, {true, "locked/new.hex", false}, {false, "locked/old.bin", true}};
    {
        // Permission bits do not stop root, so the saves have to run as an ordinary user to be
        // refused; under root they would succeed and the test would prove nothing.
        OrdinaryUser user({"locked", "locked/old.bin"});
        ASSERT_TRUE(user.Active);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Messages.clear();
            ChooseFile(c.name, "*.*");
            AcceptRange();
            // The existing file brings the overwrite question first and the error second, so two
            // answers are queued and the last message is the one to compare.
            if (c.exists)
                AnswerMessage('y');
            AnswerMessage();
            SaveBufferCommand(c.hex);
            ASSERT_FALSE(Messages.empty());
            EXPECT_EQ(Messages.back(), "Cannot write to file.");
            EXPECT_EQ(MessageTitles.back(), "Error");
        }
    }
    ::chmod("locked", 0755);
    EXPECT_EQ(ReadFile("locked/old.bin"), "old");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("locked"))
        names.push_back(entry.path().filename().string());
    // The old file is alone in the directory, so the failed saves left neither a new file nor a
    // temporary one.
    EXPECT_EQ(names, std::vector<std::string>{"old.bin"});
    EXPECT_TRUE(Asked.empty()) << "a critical-error box was asked for";
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
