// Erasing the processor, setting its lock bits, and the Auto sequence.
#include "link/ChipOperations.h"
#include "link/LinkContext.h"
#include "link/Processor.h"
#include "link/Protocol.h"
#include "platform/Utility.h"
#include "userport/UserInterface.h"

namespace {

bool Acknowledged(LinkContext& link, const std::string& reply)
{
    return !CheckReply(link, reply) && ReplyAt(reply, 2) == 'O';
}

// The choice "None" of the Auto dialog sends no lock step.
int NoneIndex(bool group51)
{
    return group51 ? 3 : 2;
}

// One pass of Auto: erase, program, verify, lock. A failing step ends the pass,
// as each later step needs the earlier ones; so does a stop request, after which
// nothing is sent that cannot be taken back.
void AutoPass(LinkContext& link, int choice, bool group51)
{
    UserInterface& user = link.User();
    uint16_t mark = 0;
    if (user.StopRequested() || !EraseProcessor(link, false))
        return;
    if (user.StopRequested() || !ProgramProcessor(link))
        return;
    if (user.StopRequested() || !CompareWithBuffer(link, false, mark))
        return;
    if (user.StopRequested() || choice == NoneIndex(group51))
        return;
    SetLockBits(link, choice);
}

} // namespace

bool EraseProcessor(LinkContext& link, bool verbose)
{
    UserInterface& user = link.User();
    if (Identify(link) == 0)
        return false;
    if (verbose && user.MessageBox(user.Text(LinkText::EraseQuestion), MfConfirmYesNo) != CmYes)
        return false;
    if (user.StopRequested())
        return false; // asked during the identification: the chip stays as it is
    std::string reply;
    Exchange(link, "OZ" + link.Chip.Param(), reply, LimitExchange);
    if (reply.empty()) {
        user.MessageBox(user.Text(LinkText::NoAnswer), MfWarningOK);
        return false;
    }
    if (!Acknowledged(link, reply))
        return false; // an error reply has shown its message; anything else ends silently
    if (verbose)
        user.MessageBox(user.Text(LinkText::Erased), MfInformationOK);
    return true;
}

bool SetLockBits(LinkContext& link, int index)
{
    UserInterface& user = link.User();
    user.OpenWaitNotice(user.Text(LinkText::SettingLockBits));
    bool done = true;
    for (int step = 1; step <= index + 1; ++step) {
        if (user.StopRequested()) {
            done = false; // no further step once the program is being ended
            break;
        }
        std::string reply;
        Exchange(link, "OL" + link.Chip.Param() + NumberToHex(static_cast<uint32_t>(step), 2), reply, LimitExchange);
        if (!Acknowledged(link, reply)) {
            done = false;
            break;
        }
    }
    user.CloseWaitNotice();
    return done;
}

void LockBitsCommand(LinkContext& link)
{
    UserInterface& user = link.User();
    // The group decides the choices before anything is exchanged.
    bool group51 = link.Chip.Group51();
    if (Identify(link) == 0)
        return;
    int choice = user.ChooseLockBits(group51 ? UserInterface::LockDialog::Lock51 : UserInterface::LockDialog::Lock2051);
    if (choice < 0)
        return; // left with Esc: nothing is sent
    if (SetLockBits(link, choice))
        user.MessageBox(user.Text(LinkText::LockBitsSet), MfInformationOK);
    else
        user.MessageBox(user.Text(LinkText::NoAnswer), MfWarningOK);
}

void AutoSequence(LinkContext& link)
{
    UserInterface& user = link.User();
    bool group51 = link.Chip.Group51();
    if (user.MessageBox(user.Text(LinkText::AutoQuestion), MfConfirmYesNo) != CmYes)
        return;
    int choice = user.ChooseLockBits(group51 ? UserInterface::LockDialog::Auto51 : UserInterface::LockDialog::Auto2051);
    if (choice < 0)
        return;
    do {
        AutoPass(link, choice, group51);
    } while (!user.StopRequested() && user.MessageBox(user.Text(LinkText::AutoRepeat), MfConfirmYesNo) == CmYes);
}
