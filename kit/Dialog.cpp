// The dialog window's key and command handling.
#include "kit/Dialog.h"

#include "kit/Button.h"
#include "kit/Commands.h"
#include "platform/Clock.h"

Dialog::Dialog(const Rect& bounds, const std::string& title) : Window(bounds, title)
{
    Flags &= static_cast<uint16_t>(~(Resizable | HasZoom | HasMinimise)); // movable, close icon
    Options |= Centred;
    Options &= static_cast<uint16_t>(~Tileable);
    Colours = &DialogColours;
    WindowOptions |= EnterMeansOK;
}

void Dialog::HandleEvent(Event& event)
{
    Window::HandleEvent(event);
    if (event.What == EvKeyDown) {
        if (event.KeyCode == KbEsc)
            HandleEsc(event);
        else if (event.KeyCode == KbEnter)
            HandleEnter(event);
    } else if (event.What == EvCommand) {
        HandleEndCommand(event);
    }
}

// The close icon goes down and up again, so Esc looks like a click on it.
void Dialog::PressCloseIcon()
{
    DrawIcon(IconClose, true);
    DelayMs(EscPressMs);
    DrawIcon(IconClose, false);
}

// Esc works only where the close icon would: a dialog without one ignores it.
void Dialog::HandleEsc(Event& event)
{
    if (!(Flags & HasClose))
        return;
    if (HasState(Modal)) {
        PressCloseIcon();
        EndModal(CmCancel);
        ClearEvent(event);
    } else if (HasState(Selected)) {
        PressCloseIcon();
        event = Event::ForCommand(CmClose);
        PutEvent(event);
        ClearEvent(event);
    }
}

// An Enter that no control took ends the dialog with OK.
void Dialog::HandleEnter(Event& event)
{
    if (!(WindowOptions & EnterMeansOK))
        return;
    if (HasState(Modal)) {
        EndModal(CmOK);
        ClearEvent(event);
    } else if (HasState(Selected)) {
        event = Event::ForCommand(CmOK);
        PutEvent(event);
        ClearEvent(event);
    }
}

// OK, Cancel, Yes and No end a modal run; a non-modal dialog keeps the command as
// its EndState and asks the desktop to close it (which hands EndState to StoreData).
void Dialog::HandleEndCommand(Event& event)
{
    const uint16_t command = event.Command;
    if (command != CmOK && command != CmCancel && command != CmYes && command != CmNo)
        return;
    if (HasState(Modal)) {
        EndModal(command);
        ClearEvent(event);
        return;
    }
    EndState = command;
    event = Event::ForCommand(CmClose, nullptr);
    PutEvent(event);
    ClearEvent(event);
}

Button* AddOKButton(Dialog& dialog)
{
    const int width = dialog.Bounds.Width();
    const int height = dialog.Bounds.Height();
    const int a = (width - 54) / 2;
    return &dialog.Add<Button>(Rect(a, height - 23, a + 58, height - 7), "O~K~", CmOK);
}
