// The program's hints.
#include "app/AppStatusLine.h"

#include "app/SettingsDialogs.h"
#include "kit/Globals.h"
#include "link/PortDevice.h"
#include "services/Resources.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t StrHelpPrefix = 20600; // "<F1-help> "
constexpr size_t MaxHint = 79;
constexpr int ShortScreenLargestY = 300;
constexpr char LoneHintMark = '\r';

struct HintEntry {
    uint16_t Context;
    uint32_t String;
};
// The Read & write dialog and its items, the settings dialogs and their check
// boxes, the file dialogs, and the buffer window in edit mode.
constexpr std::array<HintEntry, 21> Hints = {{
    {10000, 20000}, {10001, 20001}, {10002, 20002}, {10003, 20003}, {10004, 20004}, {10005, 20005}, {10006, 20006},
    {10007, 20007}, {10008, 20008}, {10020, 20020}, {10050, 20050}, {10051, 20051}, {10052, 20052}, {10053, 20053},
    {10054, 20054}, {10055, 20055}, {10056, 20056}, {10100, 20100}, {10200, 20200}, {10250, 20250}, {10500, 20500},
}};

} // namespace

uint32_t HintString(uint16_t context)
{
    for (const HintEntry& entry : Hints)
        if (entry.Context == context)
            return entry.String;
    return 0;
}

std::string PortMapText(size_t width)
{
    constexpr size_t Shortest = 12; // "..." and the last characters of a name
    std::string first = PortDevice::ComPortDescription(1);
    std::string second = PortDevice::ComPortDescription(2);
    auto text = [&] { return "COM1 = " + first + ", COM2 = " + second; };
    while (text().size() > width && std::max(first.size(), second.size()) > Shortest) {
        std::string& longer = first.size() >= second.size() ? first : second;
        longer = "..." + longer.substr(4);
    }
    return text().substr(0, width);
}

std::string AppHint(uint16_t context, int largestY)
{
    std::string text;
    if (largestY > ShortScreenLargestY && context == HcSerialLine) {
        // Choosing a port is choosing a device: the user sees which one each is.
        text = PortMapText(MaxHint - GetString(StrHelpPrefix).size());
    } else if (largestY > ShortScreenLargestY) {
        if (const uint32_t string = HintString(context))
            text = GetString(string).substr(0, MaxHint);
    }
    if (!text.empty() && text.front() == LoneHintMark)
        return text.substr(1);
    return (GetString(StrHelpPrefix) + text).substr(0, MaxHint);
}

std::string AppStatusLine::Hint(uint16_t context)
{
    return AppHint(context, ScreenRect.BY);
}
