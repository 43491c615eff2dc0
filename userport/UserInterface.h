// The user port: how the chip operations and the file loaders talk to the user.
// They live below the kit, so they see only this interface: the program implements
// it with the kit's message box, wait notice and progress window; the command-line
// front end with the terminal; tests with scripted answers.
#pragma once

#include "userport/Answers.h"

#include <cstdint>
#include <string>

// MessageBox flags: kind in bits 0-1, buttons above.
inline constexpr uint16_t MfWarning = 0x0000;
inline constexpr uint16_t MfError = 0x0001;
inline constexpr uint16_t MfInformation = 0x0002;
inline constexpr uint16_t MfConfirmation = 0x0003;
inline constexpr uint16_t MfKindMask = 0x0003;
inline constexpr uint16_t MfYesButton = 0x0100;
inline constexpr uint16_t MfNoButton = 0x0200;
inline constexpr uint16_t MfOKButton = 0x0400;
inline constexpr uint16_t MfCancelButton = 0x0800;
inline constexpr uint16_t MfYesNoCancel = MfYesButton | MfNoButton | MfCancelButton;
inline constexpr uint16_t MfOKCancel = MfOKButton | MfCancelButton;
// The combinations the program shows, by name.
inline constexpr uint16_t MfWarningOK = MfWarning | MfOKButton;                       // 0400h
inline constexpr uint16_t MfErrorOK = MfError | MfOKButton;                           // 0401h
inline constexpr uint16_t MfInformationOK = MfInformation | MfOKButton;               // 0402h
inline constexpr uint16_t MfWarningYesNo = MfWarning | MfYesButton | MfNoButton;      // 0300h
inline constexpr uint16_t MfErrorYesNo = MfError | MfYesButton | MfNoButton;          // 0301h: "Try again ?"
inline constexpr uint16_t MfConfirmYesNo = MfConfirmation | MfYesButton | MfNoButton; // 0303h

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // The text of a numbered string of the resource file ("" when there is none).
    virtual std::string Text(int number) = 0;
    // Shows a message (CR breaks lines) and returns the command of the button chosen.
    virtual uint16_t MessageBox(const std::string& text, uint16_t flags) = 0;

    virtual void OpenWaitNotice(const std::string& text) = 0;
    virtual void CloseWaitNotice() = 0;
    virtual void OpenProgress(const std::string& title) = 0;
    virtual void OpenWorking() = 0; // OpenProgress with "Working ..." (string 2152)
    virtual void SetProgress(int percent) = 0;
    virtual void CloseProgress() = 0;

    // True once when Esc was pressed since the last call (operations poll it).
    virtual bool EscPressed() = 0;
    // True while the program is being ended from outside (a signal, the window
    // closed). The operations look at it between blocks and Auto between its
    // steps: they stop there, and nothing irreversible (an erase, a lock step)
    // is sent after it. A front end that cannot be ended so keeps the default.
    virtual bool StopRequested() { return false; }

    // The lock-bit dialog: returns the 0-based index of the choice, or -1 when the
    // user left it without OK. The choices depend on the processor group and on
    // whether the lock command or Auto asks (Auto adds "None").
    enum class LockDialog : uint8_t { Lock51, Lock2051, Auto51, Auto2051 };
    virtual int ChooseLockBits(LockDialog kind) = 0;
};

// The interface in use; the program installs its own at start-up.
UserInterface& User();
void SetUser(UserInterface* ui);
