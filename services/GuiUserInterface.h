// How the chip operations and the file loaders talk to the user in the program: the
// numbered texts of the resource file, the kit's message box, wait notice and
// progress window, Esc read from the keyboard between blocks, the program's end
// asked for from outside, and the lock-bit dialog of the lock command and of Auto.
#pragma once

#include "userport/UserInterface.h"

#include <memory>

class Dialog;

class GuiUserInterface final : public UserInterface {
public:
    std::string Text(int number) override;
    // While a stop is requested no box is shown: the question gets the answer of
    // a user who takes none of its offers (Cancel, else No, else OK), at once.
    uint16_t MessageBox(const std::string& text, uint16_t flags) override;

    void OpenWaitNotice(const std::string& text) override;
    void CloseWaitNotice() override;
    void OpenProgress(const std::string& title) override;
    void OpenWorking() override;
    void SetProgress(int percent) override;
    void CloseProgress() override;

    // Takes an Esc out of the keys waiting, if there is one; every other key stays
    // queued in its order for the program after the operation (Alt-X from a closed
    // window among them).
    bool EscPressed() override;
    // True from a signal or the window's close button on (the event driver's quit
    // request); the display's input is taken in first, so that a click on the close
    // button during an operation counts between its blocks.
    bool StopRequested() override;

    // -1 without the dialog while a stop is requested.
    int ChooseLockBits(LockDialog kind) override;

    // The lock-bit dialog without running it (the caller owns it): "Lock bits", the
    // OK button at its foot and the radio buttons of the kind, the first one chosen.
    static std::unique_ptr<Dialog> BuildLockDialog(LockDialog kind);
};
