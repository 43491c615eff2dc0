// The file dialog and the save dialog run on a headless desktop over a temporary
// directory tree: the controls and their focus, the listing, walking down and back
// up, typed masks, directories and paths, names kept whole, the drive menu, long
// names in the scrolled fields and the path the dialogs give back.
#include "tests/support/ControlsFixture.h"
#include "tests/support/TempTree.h"

#include "kit/Button.h"
#include "kit/InputLine.h"
#include "kit/Label.h"
#include "kit/MenuBox.h"
#include "kit/StaticText.h"
#include "platform/Directory.h"
#include "platform/Kamenicky.h"
#include "services/FileDialog.h"
#include "services/FileList.h"
#include "services/MessageBox.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using Names = std::vector<std::string>;

// Keys, typing and checks are queued in Root and take effect when Run executes the dialog, in the
// order they were queued. A test therefore queues its whole story, ends it with input that closes
// the dialog, and then calls Run. Queued checks refer to locals of the test, which must live until
// Run returns.
class FileDialogTest : public ControlsTest, protected TempTree {
protected:
    void SetUp() override
    {
        // At the root, "*.bin" lists 7 entries: the parent, 2 directories and 4 files. Tests reach
        // rows by counting KbDown, so an entry added here can shift what they land on.
        ControlsTest::SetUp();
        MakeDir("Sub");
        MakeDir("Sub/Deeper");
        MakeDir("another");
        MakeDir(".cache");
        MakeFile("prog.bin");
        MakeFile("PROG2.BIN");
        MakeFile("data.hex");
        MakeFile("My Prog.v1.bin");
        MakeFile(".secret.bin");
        MakeFile("Sub/inner.bin");
        CwdBefore = CurrentDirectory();
    }

    void TearDown() override
    {
        // Walking about in the dialog concerns its own CurDir; the current directory of the
        // process has to be the same after the test.
        EXPECT_EQ(CurrentDirectory(), CwdBefore) << "the dialog moved the current directory";
        ControlsTest::TearDown();
    }

    // A dialog showing the tree's root.
    template <class T = FileDialog>
    std::unique_ptr<T> Open(const std::string& mask, FileDialog::StartFocus focus = FileDialog::StartFocus::FileList)
    {
        // The dialog starts in the current directory of the process and is then moved to the tree,
        // so StartDir stays CwdBefore while CurDir is Base. The replaced mount table keeps the
        // machine's own drives out of the result.
        auto dialog = std::make_unique<T>("", mask, focus);
        EXPECT_TRUE(dialog->ChangeDirectory(Base));
        dialog->MountsFile = Path("no-mounts");
        return dialog;
    }

    uint16_t Run(FileDialog& dialog) { return TheDesktop->ExecView(&dialog); }

    void Type(const std::string& text) { Root.Type(text); }

    static Names EntryNames(const FileDialog& dialog)
    {
        Names names;
        for (const FileEntry& entry : dialog.Entries())
            names.push_back(entry.Name);
        return names;
    }

    // Looks at the dialog in the middle of its run.
    void Check(std::function<void()> check) { Root.Step(std::move(check)); }

    // The texts of the message box on top, and Enter to close it.
    void ExpectMessage(const std::string& text)
    {
        // The step runs after this function has returned, so text is captured by value. The box
        // must hold exactly one non-empty line. A step that is never reached would pass unnoticed,
        // which is why the tests also compare MessagesSeen at the end.
        Root.Step([this, text] {
            auto* box = dynamic_cast<MessageDialog*>(::TopView);
            ASSERT_NE(box, nullptr) << "no message box for " << text;
            Names lines;
            for (StaticText* line : ChildrenOf<StaticText>(*box))
                if (!line->Text.empty())
                    lines.push_back(line->Text);
            EXPECT_EQ(lines, Names{text});
            ++MessagesSeen;
        });
        Root.Key(KbEnter);
    }

    // The 31 characters of the directory line as painted: drawing the expected text
    // over them again must change no pixel.
    static bool ShowsDirectoryLine(FileDialog& dialog, const std::string& line)
    {
        // Saves the 248 by 16 pixels of the line, draws the expected text over them and compares
        // in the same row order. DirectoryLine pads to 31 characters, so remains of a longer
        // directory count as a difference too. On a mismatch the expected text stays on the
        // screen.
        const int x = dialog.Bounds.AX + 20;
        const int y = dialog.Bounds.AY + 178;
        std::vector<uint8_t> before;
        for (int py = y; py < y + 16; ++py)
            for (int px = x; px < x + 8 * 31; ++px)
                before.push_back(Pixel(px, py));
        DrawTextAtOnBar(dialog, 20, 178, line, dialog.GetColor(2));
        size_t i = 0;
        for (int py = y; py < y + 16; ++py)
            for (int px = x; px < x + 8 * 31; ++px)
                if (Pixel(px, py) != before[i++])
                    return false;
        return true;
    }

    static void ShotOf(const std::string& name) { WritePng(Gfx().Screen(), "files-" + name + ".png"); }

    std::string CwdBefore;
    int MessagesSeen = 0;
};

// --- building -------------------------------------------------------------------------

TEST_F(FileDialogTest, ControlsStandWhereTheLayoutPutsThem)
{
    auto dialog = Open("*.BIN");
    EXPECT_EQ(dialog->Title, "Files");
    EXPECT_EQ(dialog->Bounds.Width(), 289);
    EXPECT_EQ(dialog->Bounds.Height(), 197);
    EXPECT_TRUE(dialog->HasOption(View::CentredX) && dialog->HasOption(View::CentredY));
    EXPECT_FALSE(dialog->WindowOptions & Window::EnterMeansOK) << "Enter is the Open button's";

    EXPECT_EQ(Relative(*dialog->NameLine), Rect(20, 30, 144, 46));
    EXPECT_EQ(Relative(*dialog->FileList), Rect(20, 50, 144, 162));
    // The list is 162 - 50 = 112 pixels high, which gives 7 rows of 16.
    EXPECT_EQ(dialog->FileList->Rows, 7);
    EXPECT_EQ(Relative(*dialog->OpenButton), Rect(165, 30, 275, 62));
    EXPECT_EQ(dialog->OpenButton->Caption, "<Open>");
    EXPECT_EQ(dialog->OpenButton->Command, CmFileOpen);
    EXPECT_EQ(Relative(*dialog->MaskLabel), Rect(165, 69, 270, 85));
    EXPECT_EQ(dialog->MaskLabel->Text, "Files like:");
    EXPECT_EQ(dialog->MaskLabel->Link, dialog->MaskLine);
    EXPECT_EQ(Relative(*dialog->MaskLine), Rect(165, 86, 275, 102));
    EXPECT_EQ(Relative(*dialog->DisksButton), Rect(165, 118, 275, 134));
    EXPECT_EQ(dialog->DisksButton->Caption, "<Disks...>");
    EXPECT_EQ(dialog->DisksButton->Command, CmChangeDrive);

    // The constructor lowers the mask it is given; a mask typed later keeps its case.
    EXPECT_EQ(dialog->MaskLine->Data, "*.bin") << "the mask is shown in small letters";
    EXPECT_EQ(dialog->NameLine->MaxLen, 255);
    EXPECT_EQ(dialog->MaskLine->MaxLen, 255);
    EXPECT_EQ(dialog->Current, dialog->FileList);
    // Moving to Base did not change StartDir, the directory a failed drive change returns to.
    EXPECT_EQ(dialog->StartDir, CwdBefore);

    auto named = std::make_unique<FileDialog>("Keep Case.BIN", "*.HEX", FileDialog::StartFocus::NameField);
    EXPECT_EQ(named->Current, named->NameLine);
    EXPECT_EQ(named->NameLine->Data, "Keep Case.BIN") << "a name is never re-cased";
    EXPECT_EQ(named->LastName, "Keep Case.BIN");
    EXPECT_EQ(named->CurDir, CwdBefore);
}

TEST_F(FileDialogTest, SaveDialogHasTheSaveButton)
{
    auto dialog = Open<SaveDialog>("*.HEX", FileDialog::StartFocus::NameField);
    EXPECT_EQ(dialog->OpenButton->Caption, "<Save>");
    EXPECT_EQ(dialog->OpenButton->Hot, 2);
    EXPECT_EQ(dialog->OpenButton->Command, CmFileSave);
    EXPECT_EQ(dialog->Current, dialog->NameLine);
}

// --- the list ---------------------------------------------------------------------------

TEST_F(FileDialogTest, ListsParentAndSubdirectoriesFirstThenMatchingFilesCaseBlind)
{
    auto dialog = Open("*.BIN");
    EXPECT_EQ(EntryNames(*dialog),
              (Names{"../", "Sub/", "another/", ".secret.bin", "My Prog.v1.bin", "PROG2.BIN", "prog.bin"}));
    EXPECT_EQ(dialog->Entries().front().Attr, DosAttr::Directory);
    EXPECT_EQ(dialog->Entries()[3].Attr, DosAttr::Archive | DosAttr::Hidden) << "hidden files are listed";
    for (const FileEntry& entry : dialog->Entries())
        EXPECT_NE(entry.Name, ".cache/") << "hidden directories are not listed";

    auto all = Open("*.*");
    EXPECT_EQ(EntryNames(*all),
              (Names{"../", "Sub/", "another/", ".secret.bin", "My Prog.v1.bin", "PROG2.BIN", "data.hex", "prog.bin"}));
}

TEST_F(FileDialogTest, WalkingDownAndBackUpThroughTheList)
{
    auto dialog = Open("*.bin");
    Root.Key(KbUp); // at the top already: just an event
    Check([&] { EXPECT_EQ(dialog->NameLine->Data, "../") << "the focused entry fills the name field"; });
    Root.Key(KbDown);
    Check([&] {
        EXPECT_EQ(dialog->NameLine->Data, "Sub/");
        EXPECT_EQ(dialog->LastName, "Sub/");
    });
    // Enter acts on the name field, which the focused row has filled with "Sub/". In the new
    // directory the focus is on "../", so the same key leads back up.
    Root.Key(KbEnter);
    Check([&] {
        EXPECT_EQ(dialog->CurDir, Base + "/Sub");
        EXPECT_EQ(EntryNames(*dialog), (Names{"../", "Deeper/", "inner.bin"}));
        EXPECT_EQ(dialog->NameLine->Data, "../");
        EXPECT_EQ(dialog->ShownDir, dialog->CurDir);
        EXPECT_TRUE(ShowsDirectoryLine(*dialog, FileDialog::DirectoryLine(Base + "/Sub")));
        ShotOf("walked-into-sub");
    });
    Root.Key(KbEnter);
    Check([&] {
        EXPECT_EQ(dialog->CurDir, Base);
        EXPECT_EQ(dialog->FileList->Focused, 0) << "the list starts again at its top";
    });
    Root.Key(KbEsc);
    EXPECT_EQ(Run(*dialog), CmCancel);
}

TEST_F(FileDialogTest, TypingIntoTheMaskFieldRefillsTheListAtEveryKey)
{
    auto dialog = Open("*.bin", FileDialog::StartFocus::NameField);
    Root.Key(0x2100); // Alt-F: the label's hot letter takes the focus to the mask field
    Check([&] { EXPECT_EQ(dialog->Current, dialog->MaskLine); });
    // The first key in a field just entered replaces its old text; otherwise the old mask would
    // keep data.hex out of the list. Later keys append, so the mask grows through "*.h" to
    // "*.hex".
    Type("*");
    Check([&] { EXPECT_EQ(EntryNames(*dialog).size(), 3u + 5u) << "'*' is every file"; });
    Type(".h");
    Check([&] { EXPECT_EQ(EntryNames(*dialog), (Names{"../", "Sub/", "another/"})) << "no extension is just h"; });
    Type("ex");
    Check([&] {
        EXPECT_EQ(EntryNames(*dialog), (Names{"../", "Sub/", "another/", "data.hex"}));
        EXPECT_EQ(dialog->Mask, "*.hex");
    });
    Root.Key(KbEnter); // Open with the mask field current does nothing more
    Check([&] { EXPECT_EQ(dialog->Current, dialog->MaskLine); });
    Root.Key(KbEsc);
    EXPECT_EQ(Run(*dialog), CmCancel);
}

// --- typed names ---------------------------------------------------------------------------

TEST_F(FileDialogTest, ATypedMaskMovesIntoTheMaskField)
{
    auto dialog = Open("*.bin", FileDialog::StartFocus::NameField);
    // Wildcards make the typed text a mask. It moves over in its typed case and leaves the name
    // field empty, so the next text starts from nothing.
    Type("*.HEX");
    Root.Key(KbEnter);
    Check([&] {
        EXPECT_EQ(dialog->MaskLine->Data, "*.HEX");
        EXPECT_EQ(dialog->NameLine->Data, "");
        EXPECT_EQ(EntryNames(*dialog), (Names{"../", "Sub/", "another/", "data.hex"}));
    });
    // The part up to the last slash is entered and the rest becomes the mask; ? stands for one
    // character, so inner.bin matches.
    Type("Sub/*.b?n"); // a directory and a mask in it
    Root.Key(KbEnter);
    Check([&] {
        EXPECT_EQ(dialog->CurDir, Base + "/Sub");
        EXPECT_EQ(dialog->MaskLine->Data, "*.b?n");
        EXPECT_EQ(EntryNames(*dialog), (Names{"../", "Deeper/", "inner.bin"}));
    });
    Root.Key(KbEsc);
    EXPECT_EQ(Run(*dialog), CmCancel);
}

TEST_F(FileDialogTest, ATypedDirectoryIsEnteredWithOrWithoutTheFinalSlash)
{
    auto dialog = Open("*.bin", FileDialog::StartFocus::NameField);
    Type("Sub/Deeper/");
    Root.Key(KbEnter);
    Check([&] { EXPECT_EQ(dialog->CurDir, Base + "/Sub/Deeper"); });
    // An entered directory leaves the typed text in the name field, so it has to be erased:
    // "Sub/Deeper/" has 11 characters, "../../another" below has 13.
    for (int i = 0; i < 11; ++i)
        Root.Key(KbBack);
    // This is relative to the directory now shown, Sub/Deeper, and the ".." parts are resolved
    // away in CurDir. Without a final slash the name is still entered, because such a directory
    // exists.
    Type("../../another");
    Root.Key(KbEnter);
    Check([&] { EXPECT_EQ(dialog->CurDir, Base + "/another"); });
    for (int i = 0; i < 13; ++i)
        Root.Key(KbBack);
    Type("../.cache/"); // hidden directories are not listed but can be typed
    Root.Key(KbEnter);
    Check([&] { EXPECT_EQ(dialog->CurDir, Base + "/.cache"); });
    Root.Key(KbEsc);
    EXPECT_EQ(Run(*dialog), CmCancel);
}

TEST_F(FileDialogTest, ADirectoryThatCannotBeEnteredSaysSoAndChangesNothing)
{
    auto dialog = Open("*.bin", FileDialog::StartFocus::NameField);
    Type("nowhere/");
    Root.Key(KbEnter);
    ExpectMessage("Cannot enter this directory.");
    // A failed change leaves the directory and its 7 rows alone, and the typed text remains to be
    // corrected.
    Check([&] {
        EXPECT_EQ(dialog->CurDir, Base);
        EXPECT_EQ(EntryNames(*dialog).size(), 7u);
        EXPECT_EQ(dialog->NameLine->Data, "nowhere/");
    });
    Root.Key(KbEsc);
    EXPECT_EQ(Run(*dialog), CmCancel);
    EXPECT_EQ(MessagesSeen, 1);
}

TEST_F(FileDialogTest, AnAbsolutePathIsTakenAsItIs)
{
    MakeDir("elsewhere");
    auto dialog = Open("*.bin", FileDialog::StartFocus::NameField);
    Type(Base + "/elsewhere/");
    Root.Key(KbEnter);
    Check([&] { EXPECT_EQ(dialog->CurDir, Base + "/elsewhere"); });
    for (size_t i = 0; i < Base.size() + 11; ++i)
        Root.Key(KbBack);
    // Although elsewhere is shown, the path comes back unchanged: an absolute name is not joined
    // to CurDir. The file does not exist and is accepted all the same, and its own extension wins
    // over the mask's.
    Type(Base + "/Sub/new.hex");
    Root.Key(KbEnter);
    EXPECT_EQ(Run(*dialog), CmOK);
    EXPECT_EQ(dialog->GetFileName(), Base + "/Sub/new.hex");
}

TEST_F(FileDialogTest, ANameWithSpacesAndDotsIsKeptWholeAndInItsCase)
{
    auto dialog = Open("*.bin", FileDialog::StartFocus::NameField);
    // On the disk this name ends in ".bin". The path comes back as typed, not in the spelling of
    // the listed file.
    Type("My Prog.v1.BIN");
    Root.Key(KbEnter);
    EXPECT_EQ(Run(*dialog), CmOK);
    EXPECT_EQ(dialog->GetFileName(), Base + "/My Prog.v1.BIN");
}

TEST_F(FileDialogTest, AnInvalidNameKeepsTheDialogOpen)
{
    auto dialog = Open("*.bin", FileDialog::StartFocus::NameField);
    // Without a slash, ".." is judged as a file name and refused, although the list's "../" is a
    // way up.
    Type("..");
    Root.Key(KbEnter);
    ExpectMessage("Invalid file name.");
    Root.Key(KbBack);
    Root.Key(KbBack);
    Root.Key(KbEnter); // nothing typed: nothing happens
    Check([&] { EXPECT_EQ(::TopView, dialog.get()) << "still open, no message"; });
    Root.Key(KbEsc);
    EXPECT_EQ(Run(*dialog), CmCancel);
    EXPECT_EQ(MessagesSeen, 1);
}

TEST(FileNameRuleTest, ValidNamesAreNotEmptyDotOrDotDot)
{
    // The last part of a path decides: "sub/.." fails while "sub/prog.bin" passes. Three dots are
    // an ordinary name; blanks alone are not.
    for (const char* name : {"a.b.c", ".x", "a,b", "A-B_C.BIN", "my file", "sub/prog.bin", "x.", "..."})
        EXPECT_TRUE(FileDialog::IsValidFileName(name)) << name;
    for (const char* name : {"", "   ", ".", "..", "sub/..", "sub/."})
        EXPECT_FALSE(FileDialog::IsValidFileName(name)) << name;
    // The length is given because a plain literal would end at the NUL and yield the valid name
    // "a".
    EXPECT_FALSE(FileDialog::IsValidFileName(std::string("a\0b", 3)));
}

// --- the chosen path ------------------------------------------------------------------------

TEST_F(FileDialogTest, TheChosenPathTakesTheMasksExtensionWhenItHasNone)
{
    struct Case {
        const char* name;
        const char* mask;
        const char* path; // after the directory
    };
    const Case cases[] = {
        {"prog", "*.bin", "prog.bin"},     {"Prog", "*.HEX", "Prog.HEX"}, // the extension as the mask has it
        {"prog.", "*.bin", "prog"},                                       // a final dot asks for none
        {"prog", "*.*", "prog"},           {"prog", "*", "prog"},
        {"prog", "p*.b?n", "prog"},        {"prog", "x.bin", "prog"}, // only a mask that starts with "*"
        {"prog", "  *.bin  ", "prog.bin"}, {"prog", "*.tar.gz", "prog.tar.gz"},
        {"a.b", "*.bin", "a.b"},           {"Sub/prog", "*.bin", "Sub/prog.bin"},
    };
    auto dialog = Open("*.bin");
    for (const Case& c : cases) {
        dialog->NameLine->SetData(c.name);
        dialog->MaskLine->SetData(c.mask);
        EXPECT_EQ(dialog->GetFileName(), Base + "/" + c.path) << c.name << " / " << c.mask;
    }
    MakeDir("proj.v2");
    ASSERT_TRUE(dialog->ChangeDirectory("proj.v2"));
    dialog->NameLine->SetData("prog");
    dialog->MaskLine->SetData("*.bin");
    EXPECT_EQ(dialog->GetFileName(), Base + "/proj.v2/prog.bin") << "a dot in a directory's name does not count";
    dialog->NameLine->SetData("/abs/prog");
    EXPECT_EQ(dialog->GetFileName(), "/abs/prog.bin");
}

TEST_F(FileDialogTest, TheSaveDialogGivesThePathOfTheTypedName)
{
    auto dialog = Open<SaveDialog>("*.BIN", FileDialog::StartFocus::NameField);
    Type("prog");
    // Enter posts CmFileSave once, while the caller of the dialog sees CmOK.
    Root.Key(KbEnter);
    EXPECT_EQ(Run(*dialog), CmOK);
    EXPECT_EQ(dialog->GetFileName(), Base + "/prog.bin");
    EXPECT_EQ(dialog->MaskText(), "*.bin");
    EXPECT_EQ(PostedCommands(), (std::vector<uint16_t>{CmFileSave}));
}

TEST_F(FileDialogTest, ChoosingAListedFileEndsTheOpenDialog)
{
    auto dialog = Open("*.bin");
    for (int i = 0; i < 5; ++i)
        Root.Key(KbDown);
    Root.Key(KbEnter);
    EXPECT_EQ(Run(*dialog), CmOK);
    EXPECT_EQ(dialog->NameLine->Data, "PROG2.BIN");
    EXPECT_EQ(dialog->GetFileName(), Base + "/PROG2.BIN");
}

TEST_F(FileDialogTest, ADoubleClickOnAnEntryOpensIt)
{
    auto dialog = Open("*.bin");
    const auto doubleClick = [this, &dialog](int row) {
        // The clicks are injected within a step, when the dialog is on the screen and its rows
        // have their places. Two press and release pairs at the same point in one step make the
        // double click. row is copied, as the step outlives this call.
        Check([&dialog, row] {
            const Rect r = dialog->FileList->RowRect(row);
            for (int i = 0; i < 2; ++i) {
                Events().InjectMouse(1, r.AX + 4, r.AY + 4);
                Events().InjectMouse(0, r.AX + 4, r.AY + 4);
            }
        });
    };
    doubleClick(1); // "Sub/"
    Check([&] { EXPECT_EQ(dialog->CurDir, Base + "/Sub"); });
    // The rows are now those of Sub: "../", "Deeper/", "inner.bin".
    doubleClick(2); // "inner.bin"
    EXPECT_EQ(Run(*dialog), CmOK);
    EXPECT_EQ(dialog->GetFileName(), Base + "/Sub/inner.bin");

    auto blank = Open("*.bin");
    ASSERT_TRUE(blank->ChangeDirectory("Sub"));
    doubleClick(6); // below the last of the three entries: nothing there
    Check([&] { EXPECT_EQ(::TopView, blank.get()); });
    Root.Key(KbEsc);
    EXPECT_EQ(Run(*blank), CmCancel);
}

TEST_F(FileDialogTest, NamesTheCodePageCannotShowStillGiveTheirFile)
{
    MakeFile("日本.bin");    // no such letters in the code page: shown as "??.bin"
    MakeFile("příklad.bin"); // Czech letters come back whole
    auto dialog = Open("*.bin");
    const Names names = EntryNames(*dialog);
    EXPECT_NE(std::find(names.begin(), names.end(), "??.bin"), names.end());
    std::string czech;
    Utf8ToKamenicky("příklad.bin", czech);
    EXPECT_NE(std::find(names.begin(), names.end(), czech), names.end());

    const int index = static_cast<int>(std::find(names.begin(), names.end(), "??.bin") - names.begin());
    for (int i = 0; i < index; ++i)
        Root.Key(KbDown);
    Root.Key(KbEnter);
    EXPECT_EQ(Run(*dialog), CmOK) << "not taken for a mask";
    EXPECT_EQ(dialog->GetFileName(), Base + "/日本.bin");

    dialog->NameLine->SetData(czech);
    EXPECT_EQ(dialog->GetFileName(), Base + "/příklad.bin");
}

TEST_F(FileDialogTest, ExecuteReturnsCancelForEscAndTheCloseIcon)
{
    auto dialog = Open("*.bin");
    Root.Key(KbEsc);
    EXPECT_EQ(Run(*dialog), CmCancel);
    auto again = Open("*.bin");
    Check([&] {
        // The icon's place is asked for within the run, and press and release together make the
        // click.
        Rect icon;
        again->GetIconRect(Window::IconClose, icon);
        Events().InjectMouse(1, icon.AX + 5, icon.AY + 5);
        Events().InjectMouse(0, icon.AX + 5, icon.AY + 5);
    });
    EXPECT_EQ(Run(*again), CmCancel);
}

// --- long names -----------------------------------------------------------------------------

TEST_F(FileDialogTest, LongNamesScrollInTheFieldAndStayWhole)
{
    const std::string longName = "a-very-long-file-name-with-many-parts.v2.bin";
    MakeFile(longName);
    auto dialog = Open("*.bin", FileDialog::StartFocus::NameField);
    Type(longName);
    Check([&] {
        EXPECT_EQ(dialog->NameLine->Data, longName);
        EXPECT_EQ(dialog->NameLine->VisibleColumns(), 12);
        // There are 44 characters for 12 columns, so the first one shown is 44 - 12 = 32, which
        // leaves "parts.v2.bin" in view.
        EXPECT_EQ(dialog->NameLine->FirstPos, static_cast<int>(longName.size()) - 12) << "the end is in view";
        ShotOf("long-name");
    });
    Root.Key(KbEnter);
    EXPECT_EQ(Run(*dialog), CmOK);
    EXPECT_EQ(dialog->GetFileName(), Base + "/" + longName);

    // From the list the whole name goes into the field, however narrow the row.
    auto listed = Open("a-very*");
    // Three steps down from "../" go over "Sub/" and "another/", which are listed whatever the
    // mask, and land on the long name.
    Root.Key(KbDown);
    Root.Key(KbDown);
    Root.Key(KbDown);
    Check([&] { EXPECT_EQ(listed->NameLine->Data, longName); });
    Root.Key(KbEsc);
    EXPECT_EQ(Run(*listed), CmCancel);
}

// --- the directory line -------------------------------------------------------------------

TEST(DirectoryLineTest, LongDirectoriesKeepTheirStartAndEnd)
{
    // The line is 31 characters: the path, a closing slash unless it is the root, and blanks.
    EXPECT_EQ(FileDialog::DirectoryLine("/"), "/" + std::string(30, ' '));
    EXPECT_EQ(FileDialog::DirectoryLine("/home/user"), "/home/user/" + std::string(20, ' '));
    const std::string thirty = "/" + std::string(29, 'x');
    EXPECT_EQ(FileDialog::DirectoryLine(thirty), thirty + "/") << "31 with the slash: shown whole";
    const std::string forty = "/abcdefghij/klmnopqrst/uvwxyz0123/456789";
    ASSERT_EQ(forty.size(), 40u);
    // With its slash the path has 41 characters. What stays is the first 3, six dots and the last
    // 21: 3 + 6 + 21 = 30, and one blank fills the line.
    EXPECT_EQ(FileDialog::DirectoryLine(forty), "/ab......st/uvwxyz0123/456789/ ") << "the final / counts";
}

// --- drives --------------------------------------------------------------------------------

class DriveTest : public FileDialogTest {
protected:
    // Writes a mount table in the form of /proc/mounts. The proc line is no drive; the root
    // becomes A and the mounts in the tree follow as B, C and so on, so mnt0 is drive B. The
    // stream closes on return, which completes the table before a menu is built from it.
    // realMounts is to be at least 1, as the file for drive B goes into mnt0.
    void WriteMounts(int realMounts)
    {
        std::ofstream out(Path("mounts"));
        out << "proc /proc proc rw 0 0\n/dev/vda / ext4 rw 0 0\n";
        for (int i = 0; i < realMounts; ++i) {
            MakeDir("mnt" + std::to_string(i));
            out << "/dev/sd" << char('a' + i) << "1 " << Base << "/mnt" << i << " ext4 rw 0 0\n";
        }
        MakeFile("mnt0/on-drive-b.bin");
    }

    // The captions of the drive menu while it is open.
    void SeeMenu(Names& captions, int& current)
    {
        // captions and current are filled when the run gets to this step, so the caller queues it
        // behind the key that opens the menu, keeps both alive and reads them after Run.
        Check([&] {
            auto* box = dynamic_cast<MenuBox*>(::TopView);
            ASSERT_NE(box, nullptr) << "no drive menu";
            for (int i = 0; i < box->Count; ++i)
                captions.push_back(box->Items[static_cast<size_t>(i)].Name);
            current = box->Current;
            ShotOf("drive-menu");
        });
    }
};

TEST_F(DriveTest, TheDiskMenuOffersTheDrivesAndEntersTheChosenOne)
{
    WriteMounts(2);
    auto dialog = Open("*.bin");
    dialog->MountsFile = Path("mounts");
    // mnt1 also lies below /, so both A and C contain it; the nearer mount wins and the menu
    // highlights index 2.
    ASSERT_TRUE(dialog->ChangeDirectory(Base + "/mnt1"));
    Root.Key(0x2000); // Alt-D: the Disks button
    Names captions;
    int current = -1;
    SeeMenu(captions, current);
    Root.Key('b');
    Check([&] {
        EXPECT_EQ(dialog->CurDir, Base + "/mnt0");
        EXPECT_EQ(EntryNames(*dialog), (Names{"../", "on-drive-b.bin"}));
        EXPECT_EQ(dialog->NameLine->Data, "../");
        EXPECT_EQ(dialog->LastName, "../");
        EXPECT_TRUE(ShowsDirectoryLine(*dialog, FileDialog::DirectoryLine(Base + "/mnt0")));
    });
    Root.Key(KbEsc);
    EXPECT_EQ(Run(*dialog), CmCancel);
    EXPECT_EQ(captions, (Names{" A: ", " B: ", " C: "}));
    EXPECT_EQ(current, 2) << "the drive shown is highlighted";
}

TEST_F(DriveTest, TheMenuOffersAtMostDrivesAToK)
{
    WriteMounts(12); // A and 12 more: up to M
    auto dialog = Open("*.bin");
    dialog->MountsFile = Path("mounts");
    Root.Key(0x2000);
    Names captions;
    int current = -1;
    SeeMenu(captions, current);
    Root.Key(KbEsc); // the menu
    Check([&] { EXPECT_EQ(dialog->CurDir, Base) << "a cancelled menu changes nothing"; });
    Root.Key(KbEsc); // the dialog
    EXPECT_EQ(Run(*dialog), CmCancel);
    // The table has 13 drives, and the menu stops after 11.
    ASSERT_EQ(captions.size(), 11u);
    EXPECT_EQ(captions.back(), " K: ");
    EXPECT_EQ(current, 0) << "the tree lies on A";
}

TEST_F(DriveTest, ADriveThatCannotBeEnteredGoesBackToTheStartDirectory)
{
    WriteMounts(1);
    auto dialog = Open("*.bin");
    dialog->MountsFile = Path("mounts");
    Root.Key(0x2000);
    // The menu was built while mnt0 existed, so B can still be chosen and the failure comes on
    // entering it.
    Check([&] { std::filesystem::remove_all(Path("mnt0")); }); // the disk goes while the menu is open
    Root.Key('b');
    ExpectMessage("Drive is not ready.");
    // Unlike a typed directory that fails, a failed drive leaves Base and returns to StartDir.
    Check([&] { EXPECT_EQ(dialog->CurDir, CwdBefore); });
    Root.Key(KbEsc);
    EXPECT_EQ(Run(*dialog), CmCancel);
    EXPECT_EQ(MessagesSeen, 1);
}

// --- a picture ------------------------------------------------------------------------------

TEST_F(FileDialogTest, PictureOfTheOpenDialog)
{
    auto dialog = Open("*.BIN");
    // Three steps down from "../" reach row 3, the hidden file behind the two directories.
    Root.Key(KbDown);
    Root.Key(KbDown);
    Root.Key(KbDown);
    Check([&] {
        ShotOf("open-dialog");
        ZoomShot("files-open-dialog-zoom", dialog->Bounds.Grown(2, 2));
        const Rect row = dialog->FileList->RowRect(3);
        EXPECT_EQ(Pixel(row.AX + 1, row.AY + 1), dialog->FileList->GetColor(11)) << "the focused row";
        EXPECT_TRUE(ShowsDirectoryLine(*dialog, FileDialog::DirectoryLine(Base)));
        EXPECT_EQ(dialog->NameLine->Data, ".secret.bin");
    });
    Root.Key(KbEsc);
    EXPECT_EQ(Run(*dialog), CmCancel);
}

} // namespace

} // namespace VEL52_UNIT
} // namespace
