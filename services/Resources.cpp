// The resources as the graphics layer and the kit use them: colour tables, the
// driver and font registration.
#include "services/Resources.h"

#include "platform/display/BitmapFont.h"
#include "platform/display/Graphics.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

// The result is a view into the caller's characters, so it must not outlive them; a text of blanks
// alone comes back empty.
std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Lengths count too, because std::equal gets both ends: "VG" does not match "VGA". Only A to Z are
// folded, whatever the locale.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

struct RegisteredFontBlock {
    BitmapFont Font;
    int Number = -1;
};

// The registrations of drivers and fonts, from RegisterDrivers / RegisterFont to
// their release.
struct Registrations {
    std::vector<AdapterMode> Driver;
    std::map<int, std::unique_ptr<RegisteredFontBlock>> Fonts;
};

Registrations& State()
{
    static Registrations state;
    return state;
}

struct FontKey {
    int Selector;
    const char* Key;
    const char* UserName;
};
constexpr FontKey FontKeys[] = {
    {FontSelector::Equidistant, "EquidistantFont", "EQUI"},
    {FontSelector::Script, "ScriptFont", "SCRI"},
    {FontSelector::SansSerif, "SansSerifFont", "SANS"},
    {FontSelector::Small, "SmallFont", "SMAL"},
};

} // namespace

ColourTable LoadColourTable(int row, int scheme)
{
    const auto tables = GetResourceAs<ColourTables>("Palettes");
    return ColourTable::FromStored(tables ? tables->Entry(row, scheme) : ColourTableBytes{});
}

// --- drivers and fonts ----------------------------------------------------------------------

int DetectAdapter()
{
    // getenv answers a null pointer for an unset variable, and a string_view must not be built
    // from one, hence the "" in its place.
    const char* value = std::getenv("VEL52_ADAPTER");
    const std::string_view wanted = Trimmed(value ? value : "");
    if (wanted.empty() || SameIgnoringCase(wanted, "VGA"))
        return Bgi::Vga;
    if (SameIgnoringCase(wanted, "EGA"))
        return Bgi::Ega;
    // Any other word, such as "CGA", ends here, and RegisterDrivers then refuses to register.
    return 0;
}

bool RegisterDrivers()
{
    // Dropping the old modes first means that every failure below leaves RegisteredDriver empty
    // instead of showing an earlier registration.
    ReleaseDrivers();
    const int driver = DetectAdapter();
    const auto set = GetResourceAs<DriverSet>("BGIdrivers");
    if (driver == 0 || !set)
        return false;
    // The table must describe exactly the modes the graphics layer drives.
    std::vector<AdapterMode> modes = set->ForDriver(driver);
    const std::vector<GraphicsMode>& driven = Graphics::AdapterModes(driver);
    // The sizes must agree before the loop, which uses one index for both tables.
    if (modes.empty() || modes.size() != driven.size())
        return false;
    for (size_t i = 0; i < modes.size(); ++i) {
        const AdapterMode& m = modes[i];
        // A mode's number must equal its position, so the right modes in another order are refused
        // as well.
        if (m.Mode != i || m.Width != driven[i].Width || m.Height != driven[i].Height ||
            m.BiosMode != driven[i].BiosVideoMode)
            return false;
    }
    // Stored only after every mode has passed, so a partly matching table is never kept.
    State().Driver = std::move(modes);
    return true;
}

void ReleaseDrivers()
{
    State().Driver.clear();
}

const std::vector<AdapterMode>& RegisteredDriver()
{
    return State().Driver;
}

int RegisterFont(int font)
{
    const auto key =
        std::find_if(std::begin(FontKeys), std::end(FontKeys), [&](const FontKey& k) { return k.Selector == font; });
    if (key == std::end(FontKeys))
        return -1;
    const auto data = GetResourceAs<FontData>(key->Key);
    auto block = std::make_unique<RegisteredFontBlock>();
    // A font that fails to load returns before anything is installed or stored, so an earlier
    // registration of the same selector stays.
    if (!data || !block->Font.Load(data->Data()))
        return -1;
    block->Number = Gfx().InstallUserFont(key->UserName, block->Font);
    // Read before the move below, which leaves block null.
    const int number = block->Number;
    // Registering a selector again destroys its previous block, but only after the new font is
    // installed.
    State().Fonts[font] = std::move(block);
    return number;
}

void ReleaseFont(int font)
{
    State().Fonts.erase(font);
}

int RegisteredFont(int font)
{
    const auto& fonts = State().Fonts;
    const auto found = fonts.find(font);
    // Looked up with find because operator[] would add a null block for an unknown selector, and
    // reading its Number would crash.
    return found == fonts.end() ? -1 : found->second->Number;
}
