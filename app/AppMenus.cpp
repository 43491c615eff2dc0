// The program's menu tree.
#include "app/AppMenus.h"

#include "app/Commands.h"
#include "kit/MenuBar.h"
#include "kit/MenuBox.h"
#include "services/Resources.h"

#include <cstdint>
#include <initializer_list>

namespace {

struct Entry {
    uint32_t String;
    uint16_t Command;
};

// A pull-down with command entries. Boxes start empty: each entry widens the box to
// its caption (trailing spaces count) and sets its height.
std::unique_ptr<MenuBox> Box(std::initializer_list<Entry> entries)
{
    auto box = std::make_unique<MenuBox>(Rect(0, 0, 0, 0));
    for (const Entry& entry : entries)
        box->AddItem(GetString(entry.String), entry.Command, nullptr);
    return box;
}

std::unique_ptr<MenuBox> FileMenu()
{
    auto file = std::make_unique<MenuBox>(Rect(0, 0, 0, 0));
    file->AddItem(GetString(10010), 0, Box({{10158, CmOpenBinary}, {10159, CmOpenHex}})); // "~O~pen      "
    file->AddItem(GetString(10012), 0, Box({{10160, CmSaveBinary}, {10165, CmSaveHex}})); // "~S~ave   "
    file->AddSeparator();
    file->AddItem(GetString(10013), CmInformation, nullptr); // "~I~nformation"
    file->AddItem(GetString(10014), CmDosShell, nullptr);    // "~D~OS shell"
    file->AddItem(GetString(10016), CmQuit, nullptr);        // "E~x~it "
    return file;
}

} // namespace

std::unique_ptr<MenuBar> BuildAppMenuBar()
{
    auto bar = std::make_unique<MenuBar>(MenuBarBounds);
    bar->AddItem(GetString(10150), 0, FileMenu()); // " ~F~ile "
    bar->AddItem(GetString(10151), 0,
                 Box({{10020, CmFillBuffer}, {10021, CmShowBuffer}, {10024, CmEditBuffer}})); // " ~B~uffer"
    bar->AddItem(GetString(10152), 0, Box({{10040, CmProcessorType}, {10042, CmReadWrite}})); // " ~P~rocessor "
    bar->AddItem(GetString(10153), 0, Box({{10060, CmSerialLine}, {10062, CmPreferences}}));  // " ~S~ettings "
    return bar;
}
