// The program's resource file, its string list and the object loaders.
#include "resfile/ResourceStore.h"

#include "resfile/ResourceFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Finds the program's resource container, keeps it open in one shared state, and turns its stored
// items into typed objects. Opening first clears the old state, fills in the loader table and
// opens the file, then loads the string list through the same path as other items: read by key,
// look up the loader by type, build. Each loader checks sizes before reading and answers nullptr
// on a mismatch, so callers see a missing object and not a partial one. Loader registrations
// outlive closing; the open file and the string list do not.
uint16_t Word(std::span<const uint8_t> data, size_t at)
{
    // Low byte first: bytes 34h 12h give 1234h. There is no bounds check here, so callers make
    // sure at + 1 lies inside the data.
    return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

// What lives from OpenResources to CloseResources, and the registrations.
struct ResourceState {
    ResourceFile File;
    bool Found = false; // a container was there (a file without one opens empty)
    // Null while nothing is open, and also when the file has no usable "Strings" item.
    std::unique_ptr<StringList> Strings;
    std::map<uint16_t, ResourceLoader> Loaders;
};

// Built on first use, so a loader may be registered even while other static objects are still
// being constructed.
ResourceState& State()
{
    static ResourceState state;
    return state;
}

// What the program cannot start without, of these object types; the icons may be
// left out of a build.
struct NeededItem {
    const char* Key;
    // The two types bound an inclusive range: the font entry accepts 994 to 997, the other entries
    // exactly one type.
    uint16_t FirstType;
    uint16_t LastType;
};
constexpr NeededItem NeededItems[] = {
    {"Strings", ObjectType::StringList, ObjectType::StringList},
    {"BGIdrivers", ObjectType::DriverSet, ObjectType::DriverSet},
    {"Palettes", ObjectType::ColourTables, ObjectType::ColourTables},
    {"EquidistantFont", ObjectType::FirstFont, ObjectType::Font},
};

} // namespace

// --- objects --------------------------------------------------------------------------------

std::unique_ptr<StringList> StringList::Load(std::span<const uint8_t> data)
{
    if (data.size() < 2)
        return nullptr;
    const size_t areaSize = Word(data, 0);
    if (data.size() < 2 + areaSize + 2)
        return nullptr;
    const size_t count = Word(data, 2 + areaSize);
    const size_t recordsAt = 2 + areaSize + 2;
    // With an area of 6 bytes and one record, the count is at 8, the records start at 10 and 16
    // bytes are needed. Bytes beyond the last record are tolerated.
    if (data.size() < recordsAt + 6 * count)
        return nullptr;
    auto list = std::make_unique<StringList>();
    list->area_.assign(data.begin() + 2, data.begin() + 2 + static_cast<ptrdiff_t>(areaSize));
    list->records_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = recordsAt + 6 * i;
        // Offsets are taken as stored, without a check against the area; Get tests them at each
        // lookup.
        list->records_.push_back({Word(data, at), Word(data, at + 2), Word(data, at + 4)});
    }
    return list;
}

std::string StringList::Get(uint32_t number) const
{
    // Records are searched in ascending order; the first that covers the number wins.
    for (const Record& record : records_) {
        // The end is computed in 32 bits, so a run starting at 65535 with count 1 still covers
        // 65535. A count of 0 covers nothing.
        if (number < record.First || number >= uint32_t{record.First} + record.Count)
            continue;
        size_t at = record.Offset;
        // Strings have no index, so the run is walked by length bytes. With area 2 "Hi" 3 "bye"
        // and record {10, 2, 0}, number 11 skips once, from 0 to 3, and yields "bye".
        for (uint32_t skip = number - record.First; skip > 0; --skip) {
            if (at >= area_.size())
                return {};
            at += 1 + area_[at];
        }
        // The last skip may land past the end, so the position is tested first; otherwise the
        // subtraction would wrap and the length byte would be read outside the area.
        if (at >= area_.size() || area_.size() - at - 1 < area_[at])
            return {};
        return std::string(area_.begin() + static_cast<ptrdiff_t>(at) + 1,
                           area_.begin() + static_cast<ptrdiff_t>(at) + 1 + area_[at]);
    }
    return {};
}

std::vector<uint16_t> StringList::Numbers() const
{
    // Merge the runs as intervals: a damaged list may claim long, overlapping runs.
    std::vector<std::pair<uint32_t, uint32_t>> runs; // [first, end)
    // The end is capped at 65536 because the numbers are listed in 16 bits: first 65530 with count
    // 10 gives 65530 to 65535 and does not start again at 0.
    for (const Record& record : records_)
        if (record.Count > 0)
            runs.emplace_back(record.First, std::min<uint32_t>(record.First + record.Count, 0x10000));
    std::sort(runs.begin(), runs.end());
    std::vector<uint16_t> numbers;
    uint32_t next = 0; // the first number not yet listed
    for (const auto& [first, end] : runs) {
        // Starting at next drops repeats: runs [10, 15) and [12, 20) list 10 to 14, then 15 to 19.
        // This relies on the sort above.
        for (uint32_t n = std::max(first, next); n < end; ++n)
            numbers.push_back(static_cast<uint16_t>(n));
        next = std::max(next, end);
    }
    return numbers;
}

std::unique_ptr<IconImages> IconImages::Load(std::span<const uint8_t> data)
{
    if (data.size() != 2 + 3 * ImageBytes || Word(data, 0) != ImageBytes)
        return nullptr;
    auto icon = std::make_unique<IconImages>();
    for (size_t i = 0; i < 3; ++i) {
        // Pictures store width and height less one, hence 31 in both words.
        const auto image = data.subspan(2 + i * ImageBytes, ImageBytes);
        // Each image must be the 32 x 32 picture the size promises.
        if (Word(image, 0) != Side - 1 || Word(image, 2) != Side - 1)
            return nullptr;
        icon->images_[i].assign(image.begin(), image.end());
    }
    return icon;
}

// The span points into this object, so it must not be used after the icon is destroyed.
std::span<const uint8_t> IconImages::Image(int scheme) const
{
    if (scheme < 0 || scheme > 2)
        return {};
    return images_[static_cast<size_t>(scheme)];
}

std::unique_ptr<FontData> FontData::Load(uint16_t type, std::span<const uint8_t> data)
{
    // The stored size decides how much is kept; surplus bytes are ignored. Subtracting 2 is sound
    // only after the length test before it.
    if (data.size() < 2 || data.size() - 2 < Word(data, 0))
        return nullptr;
    auto font = std::make_unique<FontData>(type);
    font->data_.assign(data.begin() + 2, data.begin() + 2 + Word(data, 0));
    return font;
}

std::unique_ptr<DriverSet> DriverSet::Load(std::span<const uint8_t> data)
{
    constexpr size_t RowBytes = 10;
    if (data.size() < 2 || data.size() != 2 + RowBytes * Word(data, 0))
        return nullptr;
    auto set = std::make_unique<DriverSet>();
    for (size_t at = 2; at < data.size(); at += RowBytes)
        set->modes_.push_back(
            {Word(data, at), Word(data, at + 2), Word(data, at + 4), Word(data, at + 6), Word(data, at + 8)});
    return set;
}

std::vector<AdapterMode> DriverSet::ForDriver(int driver) const
{
    std::vector<AdapterMode> modes;
    std::copy_if(modes_.begin(), modes_.end(), std::back_inserter(modes),
                 [&](const AdapterMode& m) { return m.Driver == driver; });
    // Stable, so rows with the same mode number keep their stored order.
    std::stable_sort(modes.begin(), modes.end(),
                     [](const AdapterMode& a, const AdapterMode& b) { return a.Mode < b.Mode; });
    return modes;
}

std::unique_ptr<ColourTables> ColourTables::Load(std::span<const uint8_t> data)
{
    if (data.size() != Bytes)
        return nullptr;
    auto tables = std::make_unique<ColourTables>();
    std::copy(data.begin(), data.end(), tables->bytes_.begin());
    return tables;
}

ColourTableBytes ColourTables::Entry(int row, int scheme) const
{
    ColourTableBytes entry{};
    if (row < FirstRow || row >= FirstRow + Rows || scheme < 0 || scheme > 2)
        return entry;
    // Row 1002, scheme 1 starts at 48 * 2 + 16 = 112. The last table, row 1024 scheme 2, starts at
    // 1184 and ends exactly at 1200.
    const size_t at = 48 * static_cast<size_t>(row - FirstRow) + 16 * static_cast<size_t>(scheme);
    std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(at), entry.size(), entry.begin());
    return entry;
}

// --- loaders ------------------------------------------------------------------------------

void RegisterLoader(uint16_t type, ResourceLoader loader)
{
    // Replaces an earlier loader of the type. An empty function counts as no loader at all.
    State().Loaders[type] = std::move(loader);
}

namespace {

std::map<uint16_t, ResourceLoader> StandardLoaders()
{
    std::map<uint16_t, ResourceLoader> loaders;
    loaders[ObjectType::StringList] = [](uint16_t, std::span<const uint8_t> d) { return StringList::Load(d); };
    loaders[ObjectType::Icon] = [](uint16_t, std::span<const uint8_t> d) { return IconImages::Load(d); };
    for (uint16_t type = ObjectType::FirstFont; type <= ObjectType::Font; ++type)
        loaders[type] = [](uint16_t t, std::span<const uint8_t> d) { return FontData::Load(t, d); };
    loaders[ObjectType::DriverSet] = [](uint16_t, std::span<const uint8_t> d) { return DriverSet::Load(d); };
    loaders[ObjectType::ColourTables] = [](uint16_t, std::span<const uint8_t> d) { return ColourTables::Load(d); };
    return loaders;
}

} // namespace

void RegisterObjectLoaders()
{
    // Overwrites custom loaders of these types, unlike the filling-in that TryOpenResources does.
    for (auto& [type, loader] : StandardLoaders())
        RegisterLoader(type, std::move(loader));
}

// --- the resource file --------------------------------------------------------------------

namespace {

// Where the resources of `name` are, and whether that is a stand-alone file (the
// container from its first byte) or an executable (the container behind its code).
std::string LocateResources(const std::string& name, bool& standalone)
{
    std::string found = FindCompanion(name, ".RES");
    standalone = !found.empty();
    if (standalone)
        return found;
    // The program's own name maps to its actual path, which need not be its directory plus that
    // name.
    return name == ProgramName() ? ProgramPath() : ProgramDir() + name;
}

} // namespace

std::string ResourcePath(const std::string& name)
{
    bool standalone = false;
    return LocateResources(name, standalone);
}

std::string HelpFilePath()
{
    return FindCompanion(ProgramName(), ".HLP");
}

std::string ResourceFaultText(const std::string& name)
{
    return "\nResource fault ! \n(File " + name + ".RES corrupted.)\n\n";
}

bool TryOpenResources(const std::string& name)
{
    ResourceState& state = State();
    CloseResources();
    // Loaders registered beforehand for a type stay; the others get the standard one.
    for (auto& [type, loader] : StandardLoaders())
        state.Loaders.try_emplace(type, std::move(loader));

    bool standalone = false;
    const std::string path = LocateResources(name, standalone);
    const ResourceFile::Status status = standalone ? state.File.OpenStandalone(path) : state.File.OpenAppended(path);
    if (status == ResourceFile::Status::Damaged)
        return false;
    state.Found = status == ResourceFile::Status::Ok;
    state.Strings = GetResourceAs<StringList>("Strings");
    return true;
}

bool ResourcesComplete()
{
    ResourceState& state = State();
    // The loop below compares only types, so this is where a string list that failed to build is
    // noticed early.
    if (!state.Found || !state.Strings)
        return false;
    for (const NeededItem& needed : NeededItems) {
        const std::optional<ResourceItem> item = state.File.Read(needed.Key);
        if (!item || item->Type < needed.FirstType || item->Type > needed.LastType)
            return false;
    }
    // Every stored item reads in full and builds with the loader of its type: an
    // item cut short or damaged would otherwise only show as a blank later.
    for (const ResourceEntry& entry : state.File.Index()) {
        const std::optional<ResourceItem> item = state.File.Read(entry.Key);
        if (!item)
            return false;
        const auto loader = state.Loaders.find(item->Type);
        // The object is built only as a test and dropped at once. An item whose type has no loader
        // passes once it has been read.
        if (loader != state.Loaders.end() && loader->second && !loader->second(item->Type, item->Data))
            return false;
    }
    return true;
}

void OpenResources(const std::string& name)
{
    // The order matters: the completeness check looks at the state a successful opening has just
    // set.
    if (TryOpenResources(name) && ResourcesComplete())
        return;
    CloseResources();
    // Graphics are not started yet: this reaches the terminal.
    std::fputs(ResourceFaultText(name).c_str(), stdout);
    std::fflush(stdout);
    std::exit(1);
}

// Also runs at the start of every opening, so it has to work when nothing is open. Loaders are
// left in place.
void CloseResources()
{
    State().Found = false;
    State().Strings.reset();
    State().File.Close();
}

std::string GetString(uint32_t number)
{
    const auto& strings = State().Strings;
    return strings ? strings->Get(number) : std::string();
}

// Nothing is cached: each call reads the item again and builds a new object.
std::unique_ptr<ResourceObject> GetResource(std::string_view key)
{
    ResourceState& state = State();
    std::optional<ResourceItem> item = state.File.Read(key);
    if (!item)
        return nullptr;
    const auto loader = state.Loaders.find(item->Type);
    if (loader == state.Loaders.end() || !loader->second)
        return nullptr;
    // The item goes away on return, so a loader has to copy what its object keeps, as the standard
    // ones do.
    return loader->second(item->Type, item->Data);
}
