// Erasing the processor, setting its lock bits, and the Auto sequence.
#include "buffer/UserInterface.h"
#include "link/ChipOperations.h"
#include "link/Processor.h"
#include "link/Protocol.h"
#include "platform/Utility.h"

namespace {

constexpr uint16_t WarningOK = MfWarning | MfOKButton;                     // 0400h
constexpr uint16_t InformationOK = MfInformation | MfOKButton;             // 0402h
constexpr uint16_t AskConfirm = MfConfirmation | MfYesButton | MfNoButton; // 0303h

bool Acknowledged(const std::string& reply)
{
    return !CheckReply(reply) && ReplyAt(reply, 2) == 'O';
}

// The choice "None" of the Auto dialog sends no lock step.
int NoneIndex(bool group51) { return group51 ? 3 : 2; }

} // namespace

bool EraseProcessor(bool verbose)
{
    if (Identify() == 0)
        return false;
    if (verbose && User().MessageBox(User().Text(LinkText::EraseQuestion), AskConfirm) != CmYes)
        return false;
    std::string reply;
    Exchange("OZ" + ProcessorParam(), reply, LimitExchange);
    if (reply.empty()) {
        User().MessageBox(User().Text(LinkText::NoAnswer), WarningOK);
        return false;
    }
    if (!Acknowledged(reply))
        return false; // an error reply has shown its message; anything else ends silently
    if (verbose)
        User().MessageBox(User().Text(LinkText::Erased), InformationOK);
    return true;
}

bool SetLockBits(int index)
{
    User().OpenWaitNotice(User().Text(LinkText::SettingLockBits));
    bool done = true;
    for (int step = 1; step <= index + 1; ++step) {
        std::string reply;
        Exchange("OL" + ProcessorParam() + NumberToHex(static_cast<uint32_t>(step), 2), reply, LimitExchange);
        if (!Acknowledged(reply)) {
            done = false;
            break;
        }
    }
    User().CloseWaitNotice();
    return done;
}

void LockBitsCommand()
{
    // The group decides the choices before anything is exchanged.
    bool group51 = ProcessorGroup51();
    if (Identify() == 0)
        return;
    int choice = User().ChooseLockBits(group51 ? UserInterface::LockDialog::Lock51 : UserInterface::LockDialog::Lock2051);
    if (choice < 0)
        return; // left with Esc: nothing is sent
    if (SetLockBits(choice))
        User().MessageBox(User().Text(LinkText::LockBitsSet), InformationOK);
    else
        User().MessageBox(User().Text(LinkText::NoAnswer), WarningOK);
}

void AutoSequence()
{
    bool group51 = ProcessorGroup51();
    if (User().MessageBox(User().Text(LinkText::AutoQuestion), AskConfirm) != CmYes)
        return;
    int choice = User().ChooseLockBits(group51 ? UserInterface::LockDialog::Auto51 : UserInterface::LockDialog::Auto2051);
    if (choice < 0)
        return;
    do {
        // A failing step ends the pass: each later step needs the earlier ones.
        uint16_t mark = 0;
        if (EraseProcessor(false) && ProgramProcessor() && CompareWithBuffer(false, mark) && choice != NoneIndex(group51))
            SetLockBits(choice);
    } while (User().MessageBox(User().Text(LinkText::AutoRepeat), AskConfirm) == CmYes);
}
