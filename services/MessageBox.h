// The standard small dialogs: the message box (a notice or question of up to three
// lines, titled by its kind, with up to three of the buttons Yes, No, OK, Cancel) and
// the input box (a prompt with a one-line input field and OK). Both are 260 x 100
// pixels, centred; their words come from the string list. Also the two helpers that
// other dialogs are built with.
#pragma once

#include "services/ModalRun.h"

#include "kit/Dialog.h"
#include "userport/UserInterface.h"

#include <cstdint>
#include <string>
#include <vector>

class CheckBox;
class Group;
class InputLine;
class StaticText;

// Message flags (userport/UserInterface.h): the kind (MfKindMask, bits 0-1) selects
// the title, the buttons are bits 8-11 (MfYesButton, MfNoButton, MfOKButton, MfCancelButton).

// String numbers of the boxes' words.
inline constexpr uint32_t StrYes = 2100;        // "~Y~es" (then No, OK, Cancel: 2101-2103)
inline constexpr uint32_t StrInputTitle = 2105; // "Input :"
inline constexpr uint32_t StrWarning = 2110;    // then Error, Information, Confirm: 2111-2113

class MessageDialog : public Dialog {
public:
    static constexpr int Width = 260;
    static constexpr int Height = 100;
    static constexpr int MaxLines = 3;
    static constexpr int MaxLineLength = 31;
    static constexpr int MaxButtonTitle = 6; // characters of the stored title, tildes included
    static constexpr int MaxKindTitle = 20;

    MessageDialog(uint16_t flags, const std::string& text);

    // The 260 x 100 box around the centre of ScreenRect.
    static Rect CentredBox();
    // The first three CR-separated lines of a text (fewer when it has fewer),
    // each cut to 31 characters.
    static std::vector<std::string> SplitLines(const std::string& text);

private:
    void AddButtons(uint16_t flags);
    void AddLines(const std::string& text);
};

// Shows a message box modally and returns the command of the button chosen (CmYes,
// CmNo, CmOK) or CmCancel for Esc. The pointer is the arrow meanwhile.
uint16_t MessageBox(const std::string& text, uint16_t flags);

// The input box: the prompt's text up to its first CR stands above the field, the
// rest to the right of it (a unit such as " (hex)"). The caller sets the text and
// AllowedChars of Line, runs the dialog on the desktop, reads Line back and
// disposes of the dialog.
class InputDialog : public Dialog {
public:
    InputDialog(int maxLen, const std::string& prompt);

    // An OK the input line's validator refuses keeps the box open.
    bool Valid(uint16_t command) override;

    InputLine* Line; // owned by the dialog
};

// Inserts a StaticText at (x, y)-(x + 8 * length + 8, y + 16) from the group's corner.
StaticText* AddStaticText(Group& group, int x, int y, const std::string& text);
// Inserts a CheckBox at (x, y)-(x + 8 * (length without tildes) + 40, y + 16).
CheckBox* AddCheckBox(Group& group, int x, int y, const std::string& title);
