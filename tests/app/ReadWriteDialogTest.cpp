// The Read & write dialog: its items and their hints, the items a missing buffer
// window disables, the choice kept between runs, and the operations with their
// displays against the programmer simulator.
#include "tests/app/AppCommandFixture.h"

#include "app/AppStatusLine.h"
#include "app/ReadWriteDialog.h"
#include "buffer/BinaryFile.h"
#include "buffer/DumpFile.h"
#include "kit/Desktop.h"
#include "kit/RadioButtons.h"
#include "link/Protocol.h"
#include "tests/app/FullDisk.h"
#include "windows/ListingWindow.h"
#include "windows/TextViewer.h"

#include <memory>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

// Each test queues its whole script first: keys, ExpectDialog checks, AnswerMessage replies.
// ReadWriteCommand comes last, because it runs the dialog until it is closed and takes the queued
// steps on the way. The dialog returns after every operation tried here, so a script has to end
// with Esc. Expectations after the call see the final state.
class ReadWrite : public AppCommandTest {
protected:
    void SetUp() override
    {
        AppCommandTest::SetUp();
        // The base SetUp comes first and this replaces the desktop area it leaves. The window
        // rectangles expected below depend on it: 638 - 1 = 637 by 458 - 21 = 437, so Rect(1, 1,
        // 636, 436) stops one pixel short of each edge.
        TheDesktop->Bounds = Rect(1, 21, 638, 458);
    }

    // A buffer window over the current buffer, as the buffer commands leave it.
    ListingWindow* ShowBuffer()
    {
        // The dump goes to disk before the window that shows it is opened, so the buffer has to be
        // filled before this helper is called. EXPECT is used because ASSERT cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(WriteDump(TheBuffer().data(), BufferDumpName, BufferSize, User()));
        TheAppState().ShowBufferWindow("B U F F E R");
        return TheAppState().BufferWindow();
    }

    // The stream closes on return, so the image is complete before StartSimulator gets its path.
    // The name is fixed: a second call in one test overwrites the first image.
    std::string WriteImage(const std::vector<uint8_t>& bytes)
    {
        const std::string path = (WorkDir / "chip.bin").string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Multiplying by 7 alone repeats every 256 bytes; adding i >> 8 makes the pages differ. Byte 0
    // is 0, while byte 256 is 1792 + 1 = 0x701, cut to 0x01, so a block read from the wrong page
    // shows up.
    static std::vector<uint8_t> Pattern(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        return bytes;
    }

    // The dialog on top: which item is chosen, and which can be.
    void ExpectDialog(int sel, uint32_t mask)
    {
        // The check runs later, when the script reaches it, so both values are captured by copy:
        // the parameters are gone by then.
        AtTop<ReadWriteDialog>([sel, mask](ReadWriteDialog& dialog) {
            EXPECT_EQ(dialog.Operations->Sel, sel);
            EXPECT_EQ(dialog.Operations->EnableMask, mask);
        });
    }
};

TEST_F(ReadWrite, OffersTheEightOperationsEachWithItsHint)
{
    ReadWriteDialog dialog;
    EXPECT_EQ(dialog.Title, "Read & write");
    EXPECT_EQ(dialog.Bounds.Width(), 280);
    EXPECT_EQ(dialog.Bounds.Height(), 188);
    EXPECT_EQ(dialog.Current, dialog.Operations) << "the operations have the focus";
    // The texts are compared exactly, so the blank after "Show" counts.
    const char* names[] = {"Show ", "Read", "Program", "Verify", "Lock bits", "Erase", "Blank check", "Auto"};
    ASSERT_EQ(dialog.Operations->ItemCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(dialog.Operations->Items[i].Text, names[i]);
        EXPECT_EQ(dialog.Operations->Items[i].Help, 10001 + i);
    }
    // The dialog's help context follows the chosen item: item 2 carries 10003, whose hint is the
    // one for Program.
    dialog.Operations->SetSel(2);
    EXPECT_EQ(AppHint(dialog.GetHelpCtx(), 479), "<F1-help> Write buffer into processor.");
}

TEST_F(ReadWrite, WithoutABufferWindowProgramVerifyAndAutoAreGreyed)
{
    ExpectDialog(0, ReadWriteDialog::WithoutBuffer);
    Root.Step([this] { Snapshot("read-write-without-buffer"); });
    Root.Key(KbEsc);
    ReadWriteCommand();
    // The shift binds tighter than the &, so this tests bit i of the mask. The step above compares
    // the dialog with the constant; these loops pin the constant itself: bits 2, 3 and 7 clear,
    // the other five set.
    for (int i : {2, 3, 7})
        EXPECT_FALSE(ReadWriteDialog::WithoutBuffer >> i & 1) << i;
    for (int i : {0, 1, 4, 5, 6})
        EXPECT_TRUE(ReadWriteDialog::WithoutBuffer >> i & 1) << i;
}

TEST_F(ReadWrite, WithABufferWindowEveryOperationCanBeChosen)
{
    // The window has to exist before the command runs, since the mask depends on it and not on
    // what the buffer holds.
    ShowBuffer();
    ExpectDialog(0, ReadWriteDialog::AllOperations);
    Root.Key(KbEsc);
    ReadWriteCommand();
}

TEST_F(ReadWrite, TheDialogComesBackWithTheLastChoiceAlsoAfterEsc)
{
    ShowBuffer();
    TheAppState().ReadWriteChoice = 4;
    ExpectDialog(4, ReadWriteDialog::AllOperations);
    // The arrow moves the choice from 4 to 5 without Enter, and Esc still stores it. The second
    // run below then opens on 5.
    Root.Key(KbDown);
    Root.Key(KbEsc);
    ReadWriteCommand();
    EXPECT_EQ(TheAppState().ReadWriteChoice, 5);
    ExpectDialog(5, ReadWriteDialog::AllOperations);
    Root.Key(KbEsc);
    ReadWriteCommand();
}

TEST_F(ReadWrite, AnOperationThatNeedsTheBufferSaysNoFileOpened)
{
    TheAppState().ReadWriteChoice = 2; // Program, preselected from an earlier pass
    // A greyed item can still be the chosen one, because the stored choice is not adjusted to the
    // mask. Enter then runs it, and the refusal comes as a message; afterwards the dialog returns
    // with the same choice.
    Root.Key(KbEnter);
    AnswerMessage();
    ExpectDialog(2, ReadWriteDialog::WithoutBuffer);
    Root.Key(KbEsc);
    ReadWriteCommand();
    EXPECT_EQ(Messages, (std::vector<std::string>{"No file opened."}));
}

TEST_F(ReadWrite, ReadFillsTheBufferAndOpensTheBufferWindowAsProcessor)
{
    const std::vector<uint8_t> chip = Pattern(2048);
    StartSimulator("AT89C2051", "--image " + WriteImage(chip));
    Root.Key('r');
    Root.Key(KbEnter);
    ExpectDialog(1, ReadWriteDialog::AllOperations); // the buffer window exists now
    Root.Key(KbEsc);
    ReadWriteCommand();

    ListingWindow* window = TheAppState().BufferWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Title, "P R O C E S S O R");
    EXPECT_TRUE(std::equal(chip.begin(), chip.end(), TheBuffer().begin()));
    // The first byte past the 2048 of the chip is still blank.
    EXPECT_EQ(TheBuffer()[2048], 0xFF);
    // The dump covers the whole buffer and not just the chip: 512 lines of 16 bytes are 8192
    // bytes.
    EXPECT_EQ(LineCount(BufferDumpName), 512);
    // One OR command fetches a block of 64 bytes: 2048 / 64 = 32.
    EXPECT_EQ(Only(SimCommands(), "OR").size(), 32u);
}

TEST_F(ReadWrite, ReadRetitlesAnOpenBufferWindow)
{
    ListingWindow* window = ShowBuffer();
    StartSimulator("AT89C2051", "--image " + WriteImage(Pattern(2048)));
    Root.Key('r');
    Root.Key(KbEnter);
    Root.Key(KbEsc);
    ReadWriteCommand();
    // The same window object is reused and retitled, so no second window appears on the desktop.
    EXPECT_EQ(TheAppState().BufferWindow(), window);
    EXPECT_EQ(window->Title, "P R O C E S S O R");
    EXPECT_EQ(TheDesktop->WindowCount(), 1);
    // DumpLineLength leaves out the line end, hence the 2 added for CR and LF.
    EXPECT_EQ(DumpLine(TheBuffer().data(), 0) + "\r\n", ReadFile(BufferDumpName).substr(0, DumpLineLength + 2));
}

// A read that stops after some blocks must not leave a mix of chip blocks and old
// bytes behind the window's old dump: buffer, dump and a later save keep the old
// bytes.
TEST_F(ReadWrite, AReadThatStopsLeavesTheBufferAsItWas)
{
    // A uniform fill makes any block copied from the chip visible. It comes before ShowBuffer so
    // that the dump holds the same bytes.
    TheBuffer().fill(0xAA);
    ListingWindow* window = ShowBuffer();
    const std::string dumpBefore = ReadFile(BufferDumpName);
    // OT, OS, then blocks 0-6 answered in full; block 7's reply falls short.
    StartSimulator("AT89C2051", "--short-reply 10 --image " + WriteImage(Pattern(2048)));
    Root.Key('r');
    Root.Key(KbEnter);
    AnswerMessage();
    Root.Key(KbEsc);
    ReadWriteCommand();
    EXPECT_EQ(Messages, std::vector<std::string>{"Communication failed.\rBlock length mismatched."});
    // Seven full blocks and the short one: the read stops at the first failure, without asking for
    // the block again.
    EXPECT_EQ(Only(SimCommands(), "OR").size(), 8u);
    EXPECT_TRUE(std::all_of(TheBuffer().begin(), TheBuffer().end(), [](uint8_t b) { return b == 0xAA; }));
    EXPECT_EQ(ReadFile(BufferDumpName), dumpBefore);
    EXPECT_NE(window->Title, "P R O C E S S O R");
    const std::string saved = (WorkDir / "SAVED.BIN").string();
    // The end address is inclusive: 0 to 0x7FF gives 0x800 bytes.
    ASSERT_TRUE(SaveBinary(saved, 0, 0x7FF, TheBuffer(), User()));
    EXPECT_EQ(ReadFile(saved), std::string(0x800, '\xAA'));
}

TEST_F(ReadWrite, ShowDumpsTheProcessorsMemoryOnlyAndLeavesTheBuffer)
{
    StartSimulator("AT89C2051", "--image " + WriteImage(Pattern(2048)));
    Root.Key('s');
    Root.Key(KbEnter);
    AtTop<ListingWindow>([this](ListingWindow& window) {
        EXPECT_EQ(window.Title, "Read from processor : (Esc-konec) ");
        EXPECT_EQ(Relative(window), Rect(1, 1, 636, 436));
        // The flags are compared as a whole, so any flag besides the close icon fails the test.
        EXPECT_EQ(window.Flags, Window::HasClose) << "a close icon, neither movable nor zoomed";
        Snapshot("read-out");
    });
    Root.Key(KbEsc); // closes the read-out
    // The read-out is not a buffer window: after it closes, the items that need the buffer are
    // still greyed.
    ExpectDialog(0, ReadWriteDialog::WithoutBuffer);
    Root.Key(KbEsc);
    ReadWriteCommand();
    EXPECT_EQ(LineCount(ReadDumpName), 2048 / 16);
    EXPECT_TRUE(std::all_of(TheBuffer().begin(), TheBuffer().end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(TheAppState().BufferWindow(), nullptr);
}

TEST_F(ReadWrite, VerifyListsTheDifferencesInANarrowWindow)
{
    std::vector<uint8_t> chip = Pattern(4096);
    std::copy(chip.begin(), chip.end(), TheBuffer().begin());
    // XOR guarantees a difference whatever the pattern holds there. The second address, 0x0FFF, is
    // the last byte of the 4096, so a comparison that ends one byte early would miss it.
    TheBuffer()[0x0010] ^= 0x01;
    TheBuffer()[0x0FFF] ^= 0x80;
    ShowBuffer();
    StartSimulator("AT89C51", "--image " + WriteImage(chip));
    Root.Key('v');
    Root.Key(KbEnter);
    AtTop<ListingWindow>([](ListingWindow& window) {
        EXPECT_EQ(window.Title, "Differences between buffer and processor :");
        EXPECT_EQ(Relative(window), Rect(1, 1, 360, 436));
        EXPECT_TRUE(window.Flags & Window::HasClose);
    });
    // The first Esc closes the list, the second one the dialog that comes back under it.
    Root.Key(KbEsc);
    ExpectDialog(3, ReadWriteDialog::AllOperations);
    Root.Key(KbEsc);
    ReadWriteCommand();
    EXPECT_EQ(LineCount(DifferenceListName), 4) << "header, rule and two differences";
}

TEST_F(ReadWrite, VerifyOfEqualContentsOnlySaysSo)
{
    std::vector<uint8_t> chip = Pattern(1024);
    std::copy(chip.begin(), chip.end(), TheBuffer().begin());
    ShowBuffer();
    StartSimulator("AT89C1051", "--image " + WriteImage(chip));
    Root.Key('v');
    Root.Key(KbEnter);
    // Equal contents give a message in place of the list window, and the dialog is on top again
    // once it is answered.
    AnswerMessage();
    ExpectDialog(3, ReadWriteDialog::AllOperations);
    Root.Key(KbEsc);
    ReadWriteCommand();
    EXPECT_EQ(Messages, (std::vector<std::string>{"Processor and buffer\rare the same contents."}));
}

TEST_F(ReadWrite, EraseAsksFirstAndThenErases)
{
    StartSimulator("AT89C52", "--image " + WriteImage(Pattern(8192)));
    Root.Key('e');
    Root.Key(KbEnter);
    // The 'y' answers the question; the second reply closes the report that follows the erase.
    AnswerMessage('y');
    AnswerMessage();
    Root.Key(KbEsc);
    ReadWriteCommand();
    EXPECT_EQ(Messages, (std::vector<std::string>{"Are you sure to erase ?", "Processor erased."}));
    // The filter has to yield exactly one command, so an erase sent twice would fail too.
    EXPECT_EQ(Only(SimCommands(), "OZ"), (std::vector<std::string>{FrameCommand("OZ03")}));
}

// --- a dump that cannot be written ------------------------------------------------------

// The chip is read into an area of its own: a BUFFER.TMP that cannot be rewritten
// leaves the buffer, the dump and the window with the old contents, so a Program
// afterwards sends what the window shows.
TEST_F(ReadWrite, AReadWhoseDumpCannotBeWrittenLeavesTheBufferAsItWas)
{
    TheBuffer().fill(0xAA);
    ListingWindow* window = ShowBuffer();
    const std::string dumpBefore = ReadFile(BufferDumpName);
    const std::string titleBefore = window->Title;
    StartSimulator("AT89C2051", "--image " + WriteImage(Pattern(2048)));
    Root.Key('r');
    Root.Key(KbEnter);
    AnswerMessage();
    Root.Key(KbEsc);
    {
        // The disk is full just for the run of the command. The files are read back after the
        // scope ends.
        FullDisk full;
        // If the full disk could not be set up, the dump would succeed and the test would prove
        // nothing about the failure.
        ASSERT_TRUE(full.Active);
        ReadWriteCommand();
    }
    EXPECT_EQ(Messages, std::vector<std::string>{AppState::BufferDumpFailedText});
    EXPECT_EQ(Only(SimCommands(), "OR").size(), 32u) << "the whole chip was read";
    EXPECT_TRUE(std::all_of(TheBuffer().begin(), TheBuffer().end(), [](uint8_t b) { return b == 0xAA; }));
    EXPECT_EQ(ReadFile(BufferDumpName), dumpBefore);
    EXPECT_EQ(TheAppState().BufferWindow(), window);
    EXPECT_EQ(window->Title, titleBefore);
    EXPECT_EQ(window->Viewer->Lines->GetLine(1), DumpLine(TheBuffer().data(), 0));
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
