// The critical error texts, the question box and the system-error function.
#include "services/CriticalError.h"

#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Globals.h"
#include "platform/SystemError.h"
#include "services/ModalRun.h"
#include "userport/UserInterface.h"

#include <array>

namespace {

// Fixed texts of the program, indexed by the critical-error code.
constexpr std::array<const char*, 16> ErrorTexts = {
    "Disk is write-protected\rin drive %c",
    "Critical disk error on\rdrive %c",
    "Disk is not ready in drive %c",
    "Critical disk error on\rdrive %c",
    "Data integrity error on\rdrive %c",
    "Critical disk error on\rdrive %c",
    "Seek error on drive %c",
    "Unknown media type in drive %c",
    "Sector not found on drive %c",
    "Printer out of paper",
    "Write fault on drive %c",
    "Read fault on drive %c",
    "Hardware failure on drive %c",
    "Bad memory image of FAT\rdetected",
    "Device access error",
    "Insert diskette in drive %c",
};

constexpr int DeviceAccessError = 14;
constexpr const char* RetryText = "Retry ?";

// Whether a retry can mend the failure. A read-only file system (and a locked
// card is mounted as one) stays so until it is mounted again, which no answer in
// the box brings about: it is the file's failure, and the operation's own file
// message tells it. A missing medium, a device that is not ready, a read or
// write fault and a full disk can be put right while the box waits.
bool RetryCanMend(int code)
{
    return code != SystemErrorCode::WriteProtected;
}

} // namespace

CriticalErrorBox::CriticalErrorBox(const std::string& message) : MessageDialog(MfWarningYesNo, message)
{
    Colours = &MessageBoxColours;
    // The desktop must keep this table, and the background must stay in memory.
    WindowOptions &= static_cast<uint16_t>(~StandardColours);
    WindowOptions |= KeepBackgroundInMemory;
    Title = TitleText;
}

uint16_t CriticalErrorBox::Execute()
{
    if (!Owner)
        return CmCancel; // not in any tree: nothing could answer it
    Show();
    const uint16_t result = RunModalLoop();
    Hide();
    return result;
}

// The root of the view tree is the application: its event source, and none of
// the owners' between.
void CriticalErrorBox::GetEvent(Event& event)
{
    View* root = this;
    while (root->Owner)
        root = root->Owner;
    if (root == this)
        View::GetEvent(event);
    else
        root->GetEvent(event);
}

std::string CriticalErrorMessage(int code, int drive)
{
    const std::string text = ErrorTexts[code >= 0 && code < 16 ? code : DeviceAccessError];
    const char letter = static_cast<char>('A' + (drive >= 0 && drive < 26 ? drive : 0));
    std::string message;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'c') {
            message.push_back(letter);
            ++i;
        } else {
            message.push_back(text[i]);
        }
    }
    return message + "\r" + RetryText;
}

int CriticalError(int code, int drive)
{
    if (FailSystemErrors() || !RetryCanMend(code))
        return SystemErrorFail;
    CriticalErrorBox box(CriticalErrorMessage(code, drive));
    // The desktop runs it, or the application while there is none (the dialog host).
    const uint16_t result = DialogHost() ? RunModal(box) : CmNo;
    return result == CmNo || result == CmCancel ? SystemErrorFail : SystemErrorRetry;
}
