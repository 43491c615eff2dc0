// Message and input boxes, and the helpers for building dialogs.
#include "services/MessageBox.h"

#include "kit/Button.h"
#include "kit/CheckBox.h"
#include "kit/Commands.h"
#include "kit/Desktop.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "kit/InputLine.h"
#include "kit/StaticText.h"
#include "services/Resources.h"

#include <algorithm>
#include <array>

namespace {

struct ButtonKind {
    uint16_t Flag;
    uint32_t Title;
    uint16_t Command;
};

// Yes, No, OK, Cancel in the order of their bits.
constexpr std::array<ButtonKind, 4> ButtonKinds = {{
    {MfYesButton, StrYes, CmYes},
    {MfNoButton, StrYes + 1, CmNo},
    {MfOKButton, StrYes + 2, CmOK},
    {MfCancelButton, StrYes + 3, CmCancel},
}};

constexpr int ButtonWidth = 58;
constexpr int ButtonHeight = 16;
constexpr int ButtonStep = 70;

// Where the first of n buttons stands. The box lays out three; four (which no
// caller asks for) are packed closer so they stay inside the box.
int FirstButtonX(int count)
{
    switch (count) {
    case 1: return 98;
    case 2: return 65;
    case 3: return 30;
    default: return 8;
    }
}

int ButtonStepFor(int count)
{
    return count > 3 ? 62 : ButtonStep;
}

} // namespace

// --- MessageDialog ----------------------------------------------------------------------

Rect MessageDialog::CentredBox()
{
    const int cx = (ScreenRect.BX - ScreenRect.AX) / 2;
    const int cy = (ScreenRect.BY - ScreenRect.AY) / 2;
    return Rect(cx, cy, cx, cy).Grown(Width / 2, Height / 2);
}

std::vector<std::string> MessageDialog::SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (static_cast<int>(lines.size()) < MaxLines) {
        const size_t end = text.find('\r', start);
        lines.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start).substr(0, MaxLineLength));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

MessageDialog::MessageDialog(uint16_t flags, const std::string& text)
    : Dialog(CentredBox(), GetString(StrWarning + (flags & MfKindMask)).substr(0, MaxKindTitle))
{
    Options |= Centred;
    AddButtons(flags);
    AddLines(text);
}

// Inserting a button selects it, so the last one would have the focus: one step
// backward gives it to the first (leftmost) one.
void MessageDialog::AddButtons(uint16_t flags)
{
    std::vector<std::unique_ptr<Button>> buttons;
    for (const ButtonKind& kind : ButtonKinds) {
        if (!(flags & kind.Flag))
            continue;
        // The cut keeps the caption inside the 58-pixel button ("~C~ancel" shows <Canc>).
        const std::string title = GetString(kind.Title).substr(0, MaxButtonTitle);
        buttons.push_back(std::make_unique<Button>(Rect(0, 0, ButtonWidth, ButtonHeight), title, kind.Command));
    }
    const int count = static_cast<int>(buttons.size());
    int x = FirstButtonX(count);
    for (std::unique_ptr<Button>& button : buttons) {
        button->MoveTo(x, Height - 23);
        Insert(std::move(button));
        x += ButtonStepFor(count);
    }
    if (count > 1)
        FocusNext(Direction::Backward);
}

// Three static texts, also for lines the text does not have.
void MessageDialog::AddLines(const std::string& text)
{
    std::vector<std::string> lines = SplitLines(text);
    lines.resize(MaxLines);
    for (int k = 0; k < MaxLines; ++k) {
        const int width = CharWidth * static_cast<int>(lines[k].size());
        Add<StaticText>(Rect(10, 21 + 15 * k, 10 + width, 37 + 15 * k), lines[k]);
    }
}

uint16_t MessageBox(const std::string& text, uint16_t flags)
{
    const PointerShape previous = Events().CurrentPointerShape();
    SetMousePointer(PointerShape::Arrow);
    uint16_t result = CmCancel;
    {
        MessageDialog dialog(flags, text);
        result = RunModal(dialog);
    }
    SetMousePointer(previous);
    return result;
}

// --- InputDialog ------------------------------------------------------------------------

InputDialog::InputDialog(int maxLen, const std::string& prompt)
    : Dialog(MessageDialog::CentredBox(), GetString(StrInputTitle))
{
    Options |= Centred;
    const int m = std::clamp(maxLen, 1, InputLine::MaxData);
    const size_t cr = prompt.find('\r');
    const std::string leading = prompt.substr(0, cr);
    const std::string trailing = cr == std::string::npos ? std::string() : prompt.substr(cr + 1);
    const int leadingWidth = CharWidth * static_cast<int>(leading.size());
    const int trailingWidth = CharWidth * static_cast<int>(trailing.size());
    Add<StaticText>(Rect(10, 27, 12 + leadingWidth, 43), leading);

    // A field for a long text would leave the box: it ends inside it and scrolls.
    const int fieldEnd = 15 + CharWidth * (m + 3);
    const int maxEnd = MessageDialog::Width - 10;
    const int end = std::min(fieldEnd, maxEnd);
    Add<StaticText>(Rect(end, 50, end + 12 + trailingWidth, 66), trailing);
    AddOKButton(*this);
    Line = &Add<InputLine>(Rect(10, 50, end, 66), m,
                           fieldEnd > maxEnd ? InputLine::Overflow::Scroll : InputLine::Overflow::FitWidth);
}

bool InputDialog::Valid(uint16_t command)
{
    return Line->Valid(command);
}

// --- dialog building ----------------------------------------------------------------------

StaticText* AddStaticText(Group& group, int x, int y, const std::string& text)
{
    const int width = CharWidth * static_cast<int>(text.size());
    return &group.Add<StaticText>(Rect(x, y, x + width + 8, y + 16), text);
}

CheckBox* AddCheckBox(Group& group, int x, int y, const std::string& title)
{
    std::string clean = title;
    StripHotMark(clean);
    const int width = CharWidth * static_cast<int>(clean.size());
    return &group.Add<CheckBox>(Rect(x, y, x + width + 40, y + 16), title);
}
