// The buffer commands: open, save, fill and show, and their two small dialogs.
#include "app/BufferCommands.h"

#include "app/AppState.h"
#include "buffer/AddressRange.h"
#include "buffer/BinaryFile.h"
#include "buffer/Buffer.h"
#include "buffer/DumpFile.h"
#include "buffer/HexFile.h"
#include "config/Config.h"
#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Globals.h"
#include "kit/InputLine.h"
#include "kit/StaticText.h"
#include "link/LinkContext.h"
#include "platform/AtomicFile.h"
#include "platform/Kamenicky.h"
#include "platform/Utility.h"
#include "services/FileDialog.h"
#include "services/MessageBox.h"
#include "services/ModalRun.h"
#include "services/Resources.h"
#include "windows/ListingWindow.h"

#include <algorithm>
#include <memory>

namespace {

// String numbers.
constexpr uint32_t StrLoadAddressPrompt = 11020; // "At address :\r (hex)"
constexpr uint32_t StrOverwrite = 11040;         // "File exists.\rOverwrite ? "
constexpr uint32_t StrCannotWrite = 11050;       // "Cannot write to file."
constexpr uint32_t StrFillPrompt = 11060;        // "Value :\r (hex)"
constexpr uint32_t StrBufferTitle = 11067;       // "B U F F E R"
constexpr uint32_t StrRangeTitle = 23000;        // "Input :"

// The range dialog's own words (the string list has no numbers for them).
constexpr const char* FromText = "Od adresy (hex): ";
constexpr const char* ToText = "Do adresy (hex): ";

constexpr int FillDigits = 2;
constexpr int AddressDigits = 4;

// The rectangle of the given size around the centre of the screen.
Rect CentredOnScreen(int width, int height)
{
    const int cx = (ScreenRect.BX - ScreenRect.AX) / 2;
    const int cy = (ScreenRect.BY - ScreenRect.AY) / 2;
    return Rect(cx, cy, cx, cy).Grown(width / 2, height / 2);
}

// A load address the buffer holds; the refusal tells the user why.
bool AcceptLoadAddress(const std::string& text)
{
    return CheckLoadAddress(HexFieldValue(text), User());
}

// Open, steps after the file dialog's OK: the mask kept, the address asked, the
// file loaded, and the buffer shown under the file's name.
void LoadChosenFile(FileDialog& dialog, bool hex)
{
    const std::string mask = dialog.MaskText();
    (hex ? Config.HexMask : Config.BinaryMask) = mask.substr(0, MaskCapacity);
    SaveConfig();

    int address = 0;
    if (!hex) {
        std::string text = "0000";
        if (AskHex(GetString(StrLoadAddressPrompt), text, AddressDigits, AcceptLoadAddress) != CmOK)
            return;
        address = HexFieldValue(text);
    }

    const std::string name = dialog.GetFileName();
    const BufferImage previous = TheBuffer();
    const bool loaded = hex ? LoadHex(name, TheBuffer(), User()) : LoadBinary(name, address, TheBuffer(), User());
    if (loaded)
        TheAppState().ShowBuffer(FileWindowTitle(name), previous);
}

// Save, steps after the file dialog's OK.
void SaveChosenRange(FileDialog& dialog, bool hex)
{
    const std::string name = WithDefaultExtension(dialog.GetFileName(), hex ? HexExtension : BinaryExtension);
    // A FIFO would hold the save until someone reads it; a device, a socket or a
    // directory takes no file. Each is refused with the save's own message before
    // anything is asked or written.
    if (IsSpecialFile(name)) {
        MessageBox(GetString(StrCannotWrite), MfErrorOK);
        return;
    }

    std::string firstText = "0000";
    // No processor selected: FlashSize is 0 and the proposal is FFFF, which the
    // range dialog then refuses until the user gives a range inside the buffer.
    std::string lastText = NumberToHex(static_cast<uint16_t>(TheAppState().Link().Chip.FlashSize() - 1), AddressDigits);
    if (AskAddressRange(firstText, lastText) != CmOK)
        return;
    const int first = HexFieldValue(firstText);
    const int last = HexFieldValue(lastText);
    if (!CheckSaveRange(first, last, User()))
        return;

    // A link is asked about like a file, also one that leads nowhere (yet).
    const bool taken = FileExists(name) || IsSymbolicLink(name);
    if (taken && MessageBox(GetString(StrOverwrite), MfWarningYesNo) != CmYes)
        return;
    const bool saved =
        hex ? SaveHex(name, first, last, TheBuffer(), User()) : SaveBinary(name, first, last, TheBuffer(), User());
    if (!saved)
        MessageBox(GetString(StrCannotWrite), MfErrorOK);
}

} // namespace

// --- hexadecimal fields ----------------------------------------------------------------

void MakeHexField(InputLine& line)
{
    line.AllowOnly(HexFieldChars);
    line.LineOptions |= InputLine::UpperCaseLetters;
}

int HexFieldValue(const std::string& text)
{
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return 0;
    const size_t end = text.find_last_not_of(' ');
    return HexToNumber(std::string_view(text).substr(begin, end - begin + 1));
}

std::string FileWindowTitle(const std::string& path)
{
    std::string title;
    Utf8ToKamenicky(path, title); // a character the code page lacks shows as '?'
    if (title.size() <= MaxFileTitle)
        return title;
    // The end of a long path names the file: that part is kept.
    return "..." + title.substr(title.size() - (MaxFileTitle - 3));
}

std::string WithDefaultExtension(const std::string& path, const std::string& extension)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (path.find('.', nameStart) != std::string::npos)
        return path;
    return path + extension;
}

uint16_t AskHex(const std::string& prompt, std::string& text, int maxLength,
                std::function<bool(const std::string&)> accept)
{
    auto dialog = std::make_unique<InputDialog>(maxLength, prompt);
    dialog->Line->SetData(text);
    MakeHexField(*dialog->Line);
    if (accept)
        dialog->Line->Validator = std::make_unique<FunctionValidator>(std::move(accept));
    const uint16_t result = RunModal(*dialog);
    dialog->Line->GetData(text);
    return result;
}

// --- AddressRangeDialog ----------------------------------------------------------------

AddressRangeDialog::AddressRangeDialog() : Dialog(CentredOnScreen(Width, Height), GetString(StrRangeTitle))
{
    AddOKButton(*this);
    Add<StaticText>(Rect(10, 27, 130, 43), FromText);
    auto from = std::make_unique<InputLine>(Rect(150, 27, 206, 43), AddressDigits);
    MakeHexField(*from);
    FromLine = &Insert(std::move(from));
    Add<StaticText>(Rect(10, 50, 130, 66), ToText);
    auto to = std::make_unique<InputLine>(Rect(150, 50, 206, 66), AddressDigits);
    MakeHexField(*to);
    ToLine = &Insert(std::move(to));
    // The first address is asked first; Tab goes on to the last one, then to OK.
    FromLine->Select();
}

bool AddressRangeDialog::Valid(uint16_t command)
{
    if (command != CmOK)
        return true;
    std::string first;
    std::string last;
    FromLine->GetData(first);
    ToLine->GetData(last);
    return CheckSaveRange(HexFieldValue(first), HexFieldValue(last), User());
}

uint16_t AskAddressRange(std::string& first, std::string& last)
{
    auto dialog = std::make_unique<AddressRangeDialog>();
    dialog->FromLine->SetData(first);
    dialog->ToLine->SetData(last);
    const uint16_t result = RunModal(*dialog);
    dialog->FromLine->GetData(first);
    dialog->ToLine->GetData(last);
    return result;
}

// --- the commands ----------------------------------------------------------------------

void OpenBufferCommand(bool hex)
{
    std::string mask = hex ? HexStartMask : BinaryStartMask;
    const std::string& kept = hex ? Config.HexMask : Config.BinaryMask;
    if (Config.KeepMasks && !kept.empty())
        mask = kept;
    auto dialog = std::make_unique<FileDialog>("", mask, FileDialog::StartFocus::FileList);
    dialog->HelpCtx = HcOpenFile;
    if (RunModal(*dialog) == CmOK)
        LoadChosenFile(*dialog, hex);
}

void SaveBufferCommand(bool hex)
{
    auto dialog =
        std::make_unique<SaveDialog>("", hex ? HexStartMask : BinaryStartMask, FileDialog::StartFocus::NameField);
    dialog->HelpCtx = HcSaveFile;
    if (RunModal(*dialog) == CmOK)
        SaveChosenRange(*dialog, hex);
}

void FillBufferCommand()
{
    std::string text = "00";
    if (AskHex(GetString(StrFillPrompt), text, FillDigits) != CmOK)
        return;
    AppState& state = TheAppState();
    const BufferImage previous = TheBuffer();
    TheBuffer().fill(static_cast<uint8_t>(HexFieldValue(text) & 0xFF));
    // Without the preference the buffer stays unshown; the next show rewrites
    // BUFFER.TMP.
    if (Config.BufferAlwaysShown && !state.WriteBufferDump(previous))
        return;
    state.CloseBufferWindow();
    if (Config.BufferAlwaysShown)
        state.ShowBufferWindow(GetString(StrBufferTitle));
}

void ShowBufferCommand()
{
    AppState& state = TheAppState();
    const ListingWindow* window = state.BufferWindow();
    state.ShowBuffer(window ? window->Title : GetString(StrBufferTitle), TheBuffer());
}
