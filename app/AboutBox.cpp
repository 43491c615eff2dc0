// The about box.
#include "app/AboutBox.h"

#include "kit/Desktop.h"
#include "kit/Dialog.h"
#include "kit/Drawing.h"
#include "kit/Globals.h"
#include "kit/ScaledText.h"
#include "platform/display/EventDriver.h"
#include "platform/display/Graphics.h"
#include "services/AnimatedIcon.h"
#include "services/MessageBox.h"
#include "services/ModalRun.h"
#include "services/Resources.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr uint32_t StrInformation = 11000; // "Information"
constexpr uint32_t StrProductName = 11002; // "VEL 52"
constexpr uint32_t StrVersionWord = 11004; // "ver. "
constexpr const char* VersionNumber = " 3.50 (r)";
constexpr int NameScale = 2;
constexpr int NameLeft = 125;
constexpr int NameAxis = 196;

struct MakerLine {
    uint32_t String;
    int Y;
};
// The company, the street, the town and country, telephone and fax, bulletin
// board and e-mail.
constexpr std::array<MakerLine, 5> MakerLines = {{{11005, 76}, {11006, 92}, {11007, 108}, {11010, 130}, {11011, 146}}};
constexpr int MakerX = 18;

// The name stands centred over the version line, between the flags (their common
// axis is x = 196), so it looks balanced in the kit's fixed-width letters too.
void AddProductName(Dialog& box)
{
    const std::string name = GetString(StrProductName);
    const int width = CharWidth * NameScale * static_cast<int>(name.size());
    const int x = std::max(NameLeft, NameAxis - width / 2);
    box.Add<ScaledText>(Rect(x, 25, x + width + 8, 25 + LineHeight * NameScale + 2), name, NameScale, NameScale);
}

// Two flags waving against each other, on VGA only.
void AddFlags(Dialog& box)
{
    if (GraphicsDriver != Bgi::Vga)
        return;
    box.Add<AnimatedIcon>(Rect(40, 25, 71, 56), "FLAG1", "FLAG2", "FLAG3");
    box.Add<AnimatedIcon>(Rect(320, 25, 351, 56), "FLAG1", "FLAG3", "FLAG2");
}

} // namespace

std::unique_ptr<Dialog> BuildAboutBox()
{
    auto box = std::make_unique<Dialog>(Rect(1, 1, 400, 195), GetString(StrInformation));
    AddProductName(*box);
    AddStaticText(*box, 140, 53, GetString(StrVersionWord) + VersionNumber);
    AddFlags(*box);
    for (const MakerLine& line : MakerLines)
        AddStaticText(*box, MakerX, line.Y, GetString(line.String));
    AddOKButton(*box);
    return box;
}

// The flags take their frames from idle events: the box's first wait ends at once,
// so that they wave from the start and not only after the user's first input.
void AboutBoxCommand()
{
    if (!TheDesktop)
        return;
    Events().ScheduleWake(0);
    RunModal(BuildAboutBox());
}
