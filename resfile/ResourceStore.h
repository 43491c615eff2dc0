// The program's resources: finding and opening the resource file, the numbered
// texts, and the objects stored under keys (icons, fonts, the adapter table, the
// colour tables), each built by the loader registered for its object type.
// The path functions of the companion files are here as well. Nothing here needs
// the display: vel52-cli reads its texts through it. What the graphics layer and
// the kit make of the objects is in services/Resources.h.
#pragma once

#include "platform/Paths.h" // ProgramName, ProgramDir, TempDir, RandomFileName

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Object types of the stored items.
namespace ObjectType {
inline constexpr uint16_t StringList = 52;
inline constexpr uint16_t Icon = 990;
inline constexpr uint16_t FirstFont = 994; // 994-997 share the font layout
inline constexpr uint16_t Font = 997;
inline constexpr uint16_t DriverSet = 998;
inline constexpr uint16_t ColourTables = 999;
} // namespace ObjectType

// --- objects ------------------------------------------------------------------------------

class ResourceObject {
public:
    explicit ResourceObject(uint16_t type) : type_(type) {}
    virtual ~ResourceObject() = default;
    uint16_t Type() const { return type_; }

private:
    uint16_t type_;
};

// Type 52: the numbered texts.
//   16-bit area size S, S bytes of strings (length byte + bytes), 16-bit record
//   count N, N records (first number, count of consecutive numbers, offset of the
//   run's first string in the area), in ascending order of first number.
class StringList : public ResourceObject {
public:
    StringList() : ResourceObject(ObjectType::StringList) {}
    struct Record {
        uint16_t First;
        uint16_t Count;
        uint16_t Offset;
    };
    // nullptr when the stored form is inconsistent.
    static std::unique_ptr<StringList> Load(std::span<const uint8_t> data);
    // The text of the number, "" when no record covers it (or it is damaged).
    std::string Get(uint32_t number) const;
    // Every number a record covers, ascending.
    std::vector<uint16_t> Numbers() const;
    const std::vector<Record>& Records() const { return records_; }

private:
    std::vector<uint8_t> area_;
    std::vector<Record> records_;
};

// Type 990: a 32 x 32 icon, one BGI image per colour scheme (mono, grey, colour).
//   16-bit image size (518), then the three images.
class IconImages : public ResourceObject {
public:
    IconImages() : ResourceObject(ObjectType::Icon) {}
    static constexpr int Side = 32;
    static constexpr size_t ImageBytes = 518;
    static std::unique_ptr<IconImages> Load(std::span<const uint8_t> data);
    // The image of colour scheme 0, 1 or 2, ready for Graphics::PutImage; empty for
    // any other scheme.
    std::span<const uint8_t> Image(int scheme) const;

private:
    std::array<std::vector<uint8_t>, 3> images_;
};

// Types 994-997: a font. 16-bit size, then the font data: the kit's bitmap font in
// its stored form (BitmapFont::Bytes bytes).
class FontData : public ResourceObject {
public:
    explicit FontData(uint16_t type) : ResourceObject(type) {}
    static std::unique_ptr<FontData> Load(uint16_t type, std::span<const uint8_t> data);
    const std::vector<uint8_t>& Data() const { return data_; }

private:
    std::vector<uint8_t> data_;
};

// Type 998: the display adapters the program can drive, standing in for the
// graphics drivers. 16-bit row count, then per row five 16-bit values: driver
// number, mode number, width, height, BIOS video mode.
struct AdapterMode {
    uint16_t Driver;
    uint16_t Mode;
    uint16_t Width;
    uint16_t Height;
    uint16_t BiosMode;
    bool operator==(const AdapterMode&) const = default;
};

class DriverSet : public ResourceObject {
public:
    DriverSet() : ResourceObject(ObjectType::DriverSet) {}
    static std::unique_ptr<DriverSet> Load(std::span<const uint8_t> data);
    const std::vector<AdapterMode>& Modes() const { return modes_; }
    // The modes of one driver in mode order.
    std::vector<AdapterMode> ForDriver(int driver) const;

private:
    std::vector<AdapterMode> modes_;
};

// Type 999: 25 rows (1000-1024) of three 16-byte colour tables, for the colour
// schemes 0, 1, 2. Row k, scheme s lies at 48 * (k - 1000) + 16 * s. A table is a
// length byte (15, or 0 for an empty row) and the colours of indexes 1-15.
using ColourTableBytes = std::array<uint8_t, 16>;

class ColourTables : public ResourceObject {
public:
    ColourTables() : ResourceObject(ObjectType::ColourTables) {}
    static constexpr int FirstRow = 1000;
    static constexpr int Rows = 25;
    static constexpr size_t Bytes = Rows * 3 * 16; // 1200
    static std::unique_ptr<ColourTables> Load(std::span<const uint8_t> data);
    // The table of row k (1000-1024) for scheme s (0-2); all zero (an empty table)
    // for any other row or scheme.
    ColourTableBytes Entry(int row, int scheme) const;

private:
    std::array<uint8_t, Bytes> bytes_{};
};

// --- loaders ----------------------------------------------------------------------------
// A loader builds the object of its type from the stored form after the type word;
// nullptr when the stored form is damaged.
using ResourceLoader = std::function<std::unique_ptr<ResourceObject>(uint16_t type, std::span<const uint8_t> data)>;
void RegisterLoader(uint16_t type, ResourceLoader loader);
// The loaders of the types above (52, 990, 994-997, 998, 999). OpenResources calls it.
void RegisterObjectLoaders();

// --- the resource file ------------------------------------------------------------------
// NAME.RES (extension in any case) in the current directory, then in ProgramDir();
// else the executable NAME in ProgramDir(), the program itself for its own name.
std::string ResourcePath(const std::string& name);
// ProgramName() + ".HLP" found by the same search; empty when there is none.
std::string HelpFilePath();

// Opens the resource file of ResourcePath(name) and loads the string list. When the
// file cannot be read, holds no resource container, lacks an item the program
// needs ("Strings", "BGIdrivers", "Palettes", "EquidistantFont") or has an item
// that is cut short or damaged, writes an empty line, "Resource fault ! ",
// "(File NAME.RES corrupted.)" and an empty line to standard output and ends the
// program with exit code 1.
void OpenResources(const std::string& name);
// Opens without those checks and returns false instead of ending the program (and
// prints nothing); a file without resources opens with every item missing. For a
// caller that has words of its own to fall back on (vel52-cli).
bool TryOpenResources(const std::string& name);
// After TryOpenResources: whether the file passes the checks of OpenResources.
bool ResourcesComplete();
// The lines OpenResources writes on failure.
std::string ResourceFaultText(const std::string& name);
// Disposes of the string list and closes the file.
void CloseResources();

// The text of that number in the Kamenický code page; "" when there is none.
std::string GetString(uint32_t number);
// The object stored under the key, built by its type's loader; the caller owns it.
// nullptr when the key is missing, its type has no loader or the item is damaged.
std::unique_ptr<ResourceObject> GetResource(std::string_view key);

template <class T>
std::unique_ptr<T> GetResourceAs(std::string_view key)
{
    std::unique_ptr<ResourceObject> object = GetResource(key);
    if (auto* typed = dynamic_cast<T*>(object.get())) {
        object.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}
