// The file dialog and the save dialog: building the controls, listing the shown
// directory, following the list into the name field, typed names, masks and
// directories, the drive menu and the chosen path.
#include "services/FileDialog.h"

#include "kit/Button.h"
#include "kit/ColourTable.h"
#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "kit/InputLine.h"
#include "kit/Label.h"
#include "kit/MenuBox.h"
#include "platform/Directory.h"
#include "platform/Kamenicky.h"
#include "platform/TextCase.h"
#include "services/FileList.h"
#include "services/MessageBox.h"
#include "services/ModalRun.h"
#include "services/Resources.h"

#include <algorithm>
#include <memory>

namespace {

// Spaces and NUL characters off both ends.
std::string Trimmed(const std::string& text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\0'; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

bool HasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

// The part after the last "/".
std::string LastPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Subdirectories the list shows: every directory but "." and the hidden ones.
bool IsListedDirectory(const DirectoryEntry& entry)
{
    return entry.IsDirectory() && !(entry.Attr & DosAttr::Hidden) && entry.Name != ".";
}

constexpr const char* ParentEntry = "../";

// ".." first, then the subdirectories, then the files, each in byte order.
bool ListOrder(const FileEntry& a, const FileEntry& b)
{
    const bool aDir = FileList::IsDirectoryEntry(a);
    const bool bDir = FileList::IsDirectoryEntry(b);
    if (aDir != bDir)
        return aDir;
    if ((a.Name == ParentEntry) != (b.Name == ParentEntry))
        return a.Name == ParentEntry;
    return a.Name < b.Name;
}

} // namespace

// --- building -----------------------------------------------------------------------

FileDialog::FileDialog(const std::string& name, const std::string& mask, StartFocus focus)
    : Dialog(Rect(1, 1, 290, 198), GetString(StrFilesTitle)), MountsFile(::MountsFile)
{
    Options |= Centred;
    WindowOptions &= static_cast<uint16_t>(~EnterMeansOK); // Enter is the Open button's
    LastName = name.substr(0, MaxName);
    Mask = LowerCase(mask.substr(0, MaxName));

    auto nameLine = std::make_unique<InputLine>(Rect(20, 30, 144, 46), MaxField, InputLine::Overflow::Scroll);
    nameLine->SetData(LastName);
    NameLine = &Insert(std::move(nameLine));
    FileList = &Add<class FileList>(Rect(20, 50, 144, 162), ListRows);
    OpenButton = &Add<Button>(Rect(165, 30, 275, 62), GetString(StrOpenButton), CmFileOpen);
    auto maskLine = std::make_unique<InputLine>(Rect(165, 86, 275, 102), MaxField, InputLine::Overflow::Scroll);
    maskLine->SetData(Mask);
    MaskLine = &Insert(std::move(maskLine));
    MaskLabel = &Add<Label>(Rect(165, 69, 270, 85), GetString(StrFilesLike), MaskLine);
    DisksButton = &Add<Button>(Rect(165, 118, 275, 134), GetString(StrDisksButton), CmChangeDrive);

    // The Disks button, inserted last, is current: one step back is the name field,
    // another the list.
    FocusNext(Direction::Backward);
    if (focus == StartFocus::FileList)
        FocusNext(Direction::Backward);

    StartDir = CurrentDirectory();
    CurDir = StartDir;
    ShownDir.clear();
    FillList();
}

FileDialog::~FileDialog()
{
    if (FileList)
        FileList->SetList(nullptr);
}

uint16_t FileDialog::AcceptCommand() const
{
    return OpenButton ? OpenButton->Command : CmFileOpen;
}

// --- the run --------------------------------------------------------------------------

uint16_t FileDialog::Execute()
{
    // The dialog walks the tree in CurDir alone; should anything run from inside it
    // have moved the current directory, it goes back where it was.
    const std::string before = CurrentDirectory();
    const uint16_t result = Dialog::Execute();
    if (CurrentDirectory() != before)
        ChangeCurrentDirectory(before);
    return result == CmOK ? CmOK : CmCancel;
}

void FileDialog::HandleEvent(Event& event)
{
    // Whether a press is a double click on the list is known only before the list takes it.
    const bool doubleClick = event.What == EvMouseDown && event.Double && FileList->ContainsPoint(event.Where);
    const Point where = event.Where;
    Dialog::HandleEvent(event);
    switch (event.What) {
    case EvKeyDown:
        if (event.KeyCode == KbEnter)
            PostAccept(event); // an Enter no control took means the Open (Save) button
        break;
    case EvCommand: HandleCommand(event); break;
    default: break;
    }
    FollowControls(doubleClick && IsOnFocusedEntry(where));
}

void FileDialog::HandleCommand(Event& event)
{
    switch (event.Command) {
    case CmFileOpen:
    case CmFileSave:
        if (Current == MaskLine)
            break; // the mask field keeps its Enter
        ClearEvent(event);
        AcceptTypedName();
        break;
    case CmChangeDrive:
        ClearEvent(event);
        FollowControls(false); // the menu opens over a dialog that shows where it is
        ChooseDrive();
        break;
    default: break;
    }
}

// Open (Save), after the event being handled.
void FileDialog::PostAccept(Event& event)
{
    Event command = Event::ForCommand(AcceptCommand());
    PutEvent(command);
    ClearEvent(event);
}

// After every event the directory line, the name field and the list catch up with
// what the event changed.
void FileDialog::FollowControls(bool doubleClickedEntry)
{
    ShowDirectory();
    FollowList();
    if (doubleClickedEntry) {
        // A double click on an entry is Open (Save) for it, like Enter.
        Event command = Event::ForCommand(AcceptCommand());
        PutEvent(command);
    }
    ApplyMask();
}

void FileDialog::ShowDirectory()
{
    if (CurDir == ShownDir)
        return;
    PaintDirectoryLine();
    ShownDir = CurDir;
}

// What Open (Save) does with the name field: enter a directory, take a mask, or
// end the dialog with the chosen file.
void FileDialog::AcceptTypedName()
{
    const std::string text = NameLine->Data;
    if (const auto raw = rawNames_.find(text); raw != rawNames_.end()) {
        // A listed name the code page cannot show whole: that entry, never a mask.
        if (IsDirectoryPath(CurDir, raw->second))
            EnterTypedDirectory(text);
        else
            EndModal(CmOK);
        return;
    }
    if (!text.empty() && text.back() == '/') {
        std::string path = text.substr(0, text.size() - 1);
        EnterTypedDirectory(path.empty() ? std::string("/") : path);
        return;
    }
    if (HasWildcard(text)) {
        const size_t slash = text.rfind('/');
        if (slash == std::string::npos) {
            TakeMask(text);
        } else if (EnterTypedDirectory(slash == 0 ? std::string("/") : text.substr(0, slash))) {
            TakeMask(text.substr(slash + 1)); // "dir/*.hex": that directory, that mask
        }
        return;
    }
    if (!IsValidFileName(text)) {
        if (!Trimmed(text).empty())
            MessageBox(GetString(StrInvalidName), MfErrorOK);
        return;
    }
    if (IsDirectoryPath(CurDir, ToFileSystem(text))) {
        EnterTypedDirectory(text); // a directory's name without the final "/"
        return;
    }
    EndModal(CmOK);
}

bool FileDialog::EnterTypedDirectory(const std::string& path)
{
    if (ChangeDirectory(path))
        return true;
    MessageBox(GetString(StrCannotEnter), MfErrorOK);
    return false;
}

bool FileDialog::ChangeDirectory(const std::string& path)
{
    std::string entered;
    if (!EnterDirectory(CurDir, ToFileSystem(path), entered))
        return false;
    CurDir = entered;
    FillList();
    return true;
}

// The mask goes into the mask field and the name field is emptied; ApplyMask then
// lists by it.
void FileDialog::TakeMask(const std::string& mask)
{
    MaskLine->SetData(mask);
    if (MaskLine->HasState(Shown))
        MaskLine->DrawParts(DmAll);
    NameLine->SetData("");
    if (NameLine->HasState(Shown))
        NameLine->DrawParts(DmAll);
}

bool FileDialog::IsOnFocusedEntry(Point where) const
{
    return Current == FileList && FileList->IsOnFocusedItem(where);
}

// Moving through the list puts the focused entry into the name field.
void FileDialog::FollowList()
{
    const std::vector<FileEntry>& entries = Entries();
    if (entries.empty() || Current != FileList)
        return;
    const int focused = FileList->Focused;
    if (focused < 0 || focused >= static_cast<int>(entries.size()))
        return;
    const FileEntry& entry = entries[static_cast<size_t>(focused)];
    if (entry.Name == LastName)
        return;
    NameLine->SetData(entry.Name);
    if (NameLine->HasState(Shown))
        NameLine->DrawParts(DmAll);
    LastName = entry.Name;
}

// The list follows the mask field, keystroke by keystroke.
void FileDialog::ApplyMask()
{
    if (MaskLine->Data == Mask)
        return;
    Mask = MaskLine->Data;
    FillList();
}

// --- the list ---------------------------------------------------------------------------

void FileDialog::FillList()
{
    std::vector<DirectoryEntry> found;
    ListDirectory(CurDir, found); // a directory that cannot be read lists nothing
    const std::string mask = KamenickyToUtf8(Mask);
    rawNames_.clear();
    std::vector<FileEntry> entries;
    for (const DirectoryEntry& item : found) {
        if (IsListedDirectory(item))
            entries.push_back({ListedName(item.Name) + "/", DosAttr::Directory});
    }
    for (const DirectoryEntry& item : found) {
        if (!item.IsDirectory() && MatchesFileMask(item.Name, mask))
            entries.push_back({ListedName(item.Name), item.Attr});
    }
    std::stable_sort(entries.begin(), entries.end(), ListOrder);
    // A name already there is not added again.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const FileEntry& a, const FileEntry& b) { return a.Name == b.Name; }),
                  entries.end());
    FileList->SetEntries(std::move(entries));
    if (FileList->HasState(Shown))
        FileList->DrawParts(DmAll);
}

const std::vector<FileEntry>& FileDialog::Entries() const
{
    return FileList->Entries();
}

std::string FileDialog::ToDisplay(const std::string& fsName)
{
    std::string shown;
    Utf8ToKamenicky(fsName, shown);
    return shown;
}

// A name that does not come back whole from the code page is remembered with its
// bytes, so that choosing it gives that very file.
std::string FileDialog::ListedName(const std::string& fsName)
{
    std::string shown;
    if (!Utf8ToKamenicky(fsName, shown) || KamenickyToUtf8(shown) != fsName)
        rawNames_[shown] = fsName;
    return shown;
}

std::string FileDialog::ToFileSystem(const std::string& displayName) const
{
    const auto raw = rawNames_.find(displayName);
    if (raw != rawNames_.end())
        return raw->second;
    return KamenickyToUtf8(displayName);
}

// --- drives -------------------------------------------------------------------------------

void FileDialog::ChooseDrive()
{
    std::vector<std::string> roots = DriveRoots(MountsFile);
    if (static_cast<int>(roots.size()) > MaxDrives)
        roots.resize(MaxDrives); // A-K
    const int remembered = DriveOf(CurDir, roots);

    auto box = std::make_unique<MenuBox>(Rect(Bounds.BX - 50, Bounds.AY - 15, Bounds.BX - 20, Bounds.BY - 150));
    for (size_t i = 0; i < roots.size(); ++i) {
        const char letter = static_cast<char>('A' + i);
        box->AddItem(std::string(" ~") + letter + "~: ", static_cast<uint16_t>(letter), nullptr);
    }
    box->Current = remembered;
    const uint16_t choice = RunModal(*box);
    if (choice == CmCancel || choice < 'A' || choice >= 'A' + roots.size())
        return;

    std::string entered;
    if (!EnterDirectory("/", roots[choice - 'A'], entered)) {
        MessageBox(GetString(StrDriveNotReady), MfErrorOK);
        if (!EnterDirectory("/", StartDir, entered))
            entered = "/"; // the start directory has gone as well
    }
    CurDir = entered;
    FillList();
    ShowFirstEntry();
    ShownDir.clear();
    if (FileList->HasState(Shown))
        FileList->DrawParts(DmAll);
}

void FileDialog::ShowFirstEntry()
{
    const std::vector<FileEntry>& entries = Entries();
    if (entries.empty()) {
        LastName.clear();
        NameLine->SetData("");
    } else {
        LastName = entries.front().Name;
        NameLine->SetData(LastName);
    }
    if (NameLine->HasState(Shown))
        NameLine->DrawParts(DmAll);
}

// --- painting ----------------------------------------------------------------------------

void FileDialog::Draw()
{
    const uint16_t mask = DrawMask;
    Dialog::Draw();
    if (mask != 0)
        PaintDirectoryLine();
}

void FileDialog::PaintDirectoryLine()
{
    if (!HasState(Shown))
        return;
    DrawTextAtOnBar(*this, 20, 178, DirectoryLine(ToDisplay(CurDir)), GetColor(ColourRole::Text));
}

std::string FileDialog::DirectoryLine(const std::string& directory)
{
    std::string line = directory;
    if (line.empty() || line.back() != '/')
        line += '/';
    if (static_cast<int>(line.size()) > DirectoryColumns)
        line = line.substr(0, 3) + "......" + line.substr(line.size() - 21);
    line.resize(DirectoryColumns, ' ');
    return line;
}

// --- names ---------------------------------------------------------------------------------

bool FileDialog::IsValidFileName(const std::string& name)
{
    if (Trimmed(name).empty() || name.find('\0') != std::string::npos)
        return false;
    const std::string last = LastPart(name);
    return !last.empty() && last != "." && last != "..";
}

std::string FileDialog::MaskText() const
{
    return MaskLine->Data;
}

std::string FileDialog::GetFileName() const
{
    std::string dir = CurDir;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    const std::string name = ToFileSystem(NameLine->Data);
    std::string path = (!name.empty() && name.front() == '/') ? name : dir + name;

    // Only the file's own name counts: dots in directory names say nothing.
    const std::string own = LastPart(path);
    if (!own.empty() && own.find('.') == std::string::npos) {
        const std::string mask = Trimmed(MaskLine->Data);
        const size_t dot = mask.find('.');
        const std::string ext = dot == std::string::npos ? mask : mask.substr(dot);
        if (!HasWildcard(ext) && !mask.empty() && mask.front() == '*')
            path += KamenickyToUtf8(ext); // "*.bin" adds ".bin"
    }
    const std::string last = LastPart(path);
    if (!last.empty() && last.back() == '.' && last.find_first_not_of('.') != std::string::npos)
        path.pop_back(); // "prog." asks for no extension
    return path;
}

// --- the save dialog -------------------------------------------------------------------------

SaveDialog::SaveDialog(const std::string& name, const std::string& mask, StartFocus focus)
    : FileDialog(name, mask, focus)
{
    OpenButton->Caption = GetString(StrSaveButton);
    OpenButton->Hot = 2; // the S of "<Save>"
    OpenButton->Command = CmFileSave;
}
