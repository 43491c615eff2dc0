// The program's user interface for the layers below the kit.
#include "services/GuiUserInterface.h"

#include "kit/Commands.h"
#include "kit/Dialog.h"
#include "kit/Event.h"
#include "kit/Group.h"
#include "kit/RadioButtons.h"
#include "platform/display/EventDriver.h"
#include "services/MessageBox.h"
#include "services/ModalRun.h"
#include "services/Resources.h"
#include "services/WaitWindow.h"

#include <vector>

namespace {

// Passes the lower layers' requests for texts, messages, wait notices and progress on to the
// service functions, and runs the lock bits dialog itself. For that dialog, LayoutFor picks the
// rectangles and items, BuildLockDialog makes the controls, and ChooseLockBits runs it and returns
// the selection.
constexpr uint32_t StrLockBits = 13050; // "Lock bits"

// Choices is 16 units high for each item: four items in Auto51 take 22 to 86. Adding an item means
// growing the rectangle too.
struct LockLayout {
    Rect Bounds;
    Rect Choices;
    std::vector<const char*> Items;
};

// The dialog of the lock command, and the taller one of Auto, which adds "None".
LockLayout LayoutFor(UserInterface::LockDialog kind)
{
    using Kind = UserInterface::LockDialog;
    switch (kind) {
    case Kind::Lock2051: return {Rect(1, 1, 170, 110), Rect(24, 30, 144, 62), {"~1~. bit", "~B~oth"}};
    case Kind::Auto51:
        return {Rect(1, 1, 170, 120), Rect(24, 22, 144, 86), {"~1~. bit", "1. a ~2~. bit", "~A~ll bits", "~N~one"}};
    case Kind::Auto2051: return {Rect(1, 1, 170, 120), Rect(24, 30, 144, 78), {"~1~. bit", "~A~ll bits", "~N~one"}};
    case Kind::Lock51:
    default: return {Rect(1, 1, 170, 110), Rect(24, 22, 144, 70), {"~1~. bit", "1. a ~2~. bit", "~A~ll bits"}};
    }
}

// The answer of a user who takes none of a box's offers.
uint16_t DeclinedAnswer(uint16_t flags)
{
    if (flags & MfCancelButton)
        return CmCancel;
    if (flags & MfNoButton)
        return CmNo;
    return CmOK;
}

} // namespace

std::string GuiUserInterface::Text(int number)
{
    // A negative number gives an empty text; the cast would otherwise turn it into a large string
    // number.
    return number < 0 ? std::string() : GetString(static_cast<uint32_t>(number));
}

// Whoever ends the program is not there to answer: a box would wait to be
// cancelled by the end, and "Try again ?" must not send the block once more. A
// closed window is answered the same way: the operation goes out of the user's
// way at once, and the exit question comes after it.
uint16_t GuiUserInterface::MessageBox(const std::string& text, uint16_t flags)
{
    if (StopRequested())
        return DeclinedAnswer(flags);
    return ::MessageBox(text, flags);
}

void GuiUserInterface::OpenWaitNotice(const std::string& text)
{
    ::OpenWaitNotice(text);
}

void GuiUserInterface::CloseWaitNotice()
{
    ::CloseWaitNotice();
}

void GuiUserInterface::OpenProgress(const std::string& title)
{
    ::OpenProgress(title);
}

void GuiUserInterface::OpenWorking()
{
    ::OpenWorking();
}

void GuiUserInterface::SetProgress(int percent)
{
    ::SetProgress(percent);
}

void GuiUserInterface::CloseProgress()
{
    ::CloseProgress();
}

bool GuiUserInterface::EscPressed()
{
    return Events().RemoveKey(KbEsc);
}

// Also a close that has not been answered yet: the user who closes the window in
// the middle of a read or a programming run wants it stopped now (after its
// block), not after the last block, and is asked "Are you sure to exit ?" then.
bool GuiUserInterface::StopRequested()
{
    Events().InputPending(); // polls the display: its close button becomes a quit request
    return Events().QuitRequested() != QuitReason::None;
}

std::unique_ptr<Dialog> GuiUserInterface::BuildLockDialog(LockDialog kind)
{
    const LockLayout layout = LayoutFor(kind);
    auto dialog = std::make_unique<Dialog>(layout.Bounds, GetString(StrLockBits));
    AddOKButton(*dialog);
    auto choices = std::make_unique<RadioButtons>(layout.Choices);
    for (const char* item : layout.Items)
        choices->AddItem(item);
    dialog->Insert(std::move(choices)); // last, so the choices have the focus
    return dialog;
}

int GuiUserInterface::ChooseLockBits(LockDialog kind)
{
    if (!DialogHost() || StopRequested())
        return -1;
    const std::unique_ptr<Dialog> dialog = BuildLockDialog(kind);
    auto* choices = dynamic_cast<RadioButtons*>(dialog->Current);
    const uint16_t result = RunModal(*dialog);
    return (result == CmOK && choices) ? choices->Sel : -1;
}
