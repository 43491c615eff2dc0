// The Read & write dialog, its loop and the displays of its results.
#include "app/ReadWriteDialog.h"

#include "app/AppState.h"
#include "buffer/Buffer.h"
#include "buffer/DumpFile.h"
#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Globals.h"
#include "kit/RadioButtons.h"
#include "link/ChipOperations.h"
#include "link/LinkContext.h"
#include "link/Processor.h"
#include "services/MessageBox.h"
#include "services/ModalRun.h"
#include "services/Resources.h"
#include "userport/UserInterface.h"
#include "windows/ListingWindow.h"
#include "windows/TextViewer.h"

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t StrReadWrite = 11500;        // "Read & write"
constexpr uint32_t StrProcessorTitle = 11065;   // "P R O C E S S O R"
constexpr uint32_t StrReadOutTitle = 11070;     // "Read from processor : (Esc-konec) "
constexpr uint32_t StrDifferencesTitle = 11075; // "Differences between buffer and processor :"
constexpr uint32_t StrCannotWrite = 11050;      // "Cannot write to file."
constexpr uint32_t StrNoFileOpened = 13008;     // "No file opened."

constexpr int DifferencesRight = 360;

struct OperationItem {
    uint32_t String;
    uint16_t Help;
};
// Show, Read, Program, Verify, Lock bits, Erase, Blank check, Auto.
constexpr std::array<OperationItem, ReadWriteDialog::ItemCount> Items = {{
    {11502, 10001},
    {11504, 10002},
    {11506, 10003},
    {11516, 10004},
    {11508, 10005},
    {11512, 10006},
    {11514, 10007},
    {11510, 10008},
}};

ListingWindow* BufferWindow()
{
    return TheAppState().BufferWindow();
}

LinkContext& Link()
{
    return TheAppState().Link();
}

void Tell(uint32_t string, uint16_t flags)
{
    MessageBox(GetString(string), flags);
}

// The desktop's area shrunk by a pixel, relative to its corner.
Rect ResultBounds()
{
    const Rect& desktop = TheDesktop->Bounds;
    return Rect(1, 1, desktop.Width() - 1, desktop.Height() - 1);
}

// A listing of one of the result files, run modally and disposed of; Esc or the
// close icon ends it.
void ShowResult(const Rect& bounds, uint32_t title, const char* fileName, uint16_t flagsOn, uint16_t flagsOff)
{
    auto window = std::make_unique<ListingWindow>(bounds, GetString(title), fileName);
    if (!window->Viewer->Loaded)
        return; // the viewer has said why
    window->Flags = static_cast<uint16_t>((window->Flags | flagsOn) & ~flagsOff);
    RunModal(std::move(window));
}

// The processor's contents in a window of its own. The block taken for it is as
// large as the buffer; the dump covers the processor's memory only.
void ShowProcessor()
{
    std::vector<uint8_t> block(BufferSize, 0xFF);
    if (!ReadProcessor(Link(), block))
        return;
    if (!WriteDump(block.data(), ReadDumpName, Link().Chip.FlashSize(), User())) {
        Tell(StrCannotWrite, MfErrorOK);
        return;
    }
    ShowResult(ResultBounds(), StrReadOutTitle, ReadDumpName, Window::HasClose, Window::Movable | Window::HasZoom);
}

// The processor into the buffer, and the buffer window showing it, raised as
// after the buffer commands (app/AppState.h says why). The read goes to an area
// of its own: a read that stops (an error, No to "Try again", Esc) or a dump
// that cannot be written leaves the buffer as the window shows it.
void ReadIntoBuffer()
{
    BufferImage area = TheBuffer();
    if (!ReadProcessor(Link(), area))
        return;
    const BufferImage previous = TheBuffer();
    TheBuffer() = area;
    TheAppState().ShowBuffer(GetString(StrProcessorTitle), previous);
}

// Program, Verify and Auto work from the buffer, which only a buffer window shows.
bool HaveBufferWindow()
{
    if (BufferWindow())
        return true;
    Tell(StrNoFileOpened, MfWarningOK);
    return false;
}

void Verify()
{
    if (!HaveBufferWindow())
        return;
    uint16_t started = ScanNotStarted;
    if (CompareWithBuffer(Link(), true, started) || started != 0)
        return;
    if (User().StopRequested())
        return; // stopped for the program's end: nobody is there to read the list
    Rect bounds = ResultBounds();
    bounds.BX = DifferencesRight;
    ShowResult(bounds, StrDifferencesTitle, DifferenceListName, Window::HasClose, 0);
}

} // namespace

ReadWriteDialog::ReadWriteDialog() : Dialog(Rect(1, 1, 281, 189), GetString(StrReadWrite))
{
    HelpCtx = HcReadWrite;
    AddOKButton(*this);
    auto operations = std::make_unique<RadioButtons>(Rect(23, 23, 243, 151));
    for (const OperationItem& item : Items) {
        operations->AddItem(GetString(item.String));
        operations->Items.back().Help = item.Help;
    }
    operations->EnableMask = AllOperations;
    Operations = &Insert(std::move(operations)); // last, so the operations have the focus
}

void RunChipOperation(ChipOperation operation)
{
    switch (operation) {
    case ChipOperation::Show: ShowProcessor(); break;
    case ChipOperation::Read: ReadIntoBuffer(); break;
    case ChipOperation::Program:
        if (HaveBufferWindow())
            ProgramProcessor(Link());
        break;
    case ChipOperation::Verify: Verify(); break;
    case ChipOperation::LockBits: LockBitsCommand(Link()); break;
    case ChipOperation::Erase: EraseProcessor(Link(), true); break;
    case ChipOperation::BlankCheck: BlankCheck(Link(), true); break;
    case ChipOperation::Auto:
        if (HaveBufferWindow())
            AutoSequence(Link());
        break;
    }
}

void ReadWriteCommand()
{
    if (!TheDesktop)
        return;
    AppState& state = TheAppState();
    uint16_t result = CmCancel;
    do {
        auto dialog = std::make_unique<ReadWriteDialog>();
        dialog->Operations->SetSel(state.ReadWriteChoice);
        if (!BufferWindow())
            dialog->Operations->EnableMask = ReadWriteDialog::WithoutBuffer;
        result = RunModal(*dialog);
        state.ReadWriteChoice = static_cast<int16_t>(dialog->Operations->Sel);
        const int choice = state.ReadWriteChoice;
        if (result != CmCancel && choice >= 0 && choice < ReadWriteDialog::ItemCount)
            RunChipOperation(static_cast<ChipOperation>(choice));
    } while (result != CmCancel);
}
