// Telling object files by their content, and loading ELF programs.
#include "buffer/ObjectFile.h"

#include "platform/Utility.h"

#include <algorithm>
#include <iterator>

namespace {

// ---- OMF-51
//
// A file of records, each of them
//   +------+--------------------+------------------+----------+
//   | type | length (2, low     | content          | checksum |
//   | 1    | byte first)        | length - 1 bytes | 1        |
//   +------+--------------------+------------------+----------+
// the length counting the content and the checksum, all the bytes of the
// record summing to 0 mod 256. The first record is the module header:
//   02h | length | name length n (0-40) | n characters | translator id | 00 | checksum
// An 8051 binary image often starts with 02h too (LJMP), so the header's layout,
// its checksum and the next record are all asked for before a file is called one.

constexpr uint8_t Omf51ModuleHeader = 0x02;
constexpr size_t Omf51MaxName = 40;

uint8_t Byte(std::string_view bytes, size_t at)
{
    return static_cast<uint8_t>(bytes[at]);
}

// The end of the record at `at` when it fits the file and its checksum holds.
std::optional<size_t> Omf51RecordEnd(std::string_view bytes, size_t at)
{
    if (bytes.size() - at < 4)
        return std::nullopt;
    size_t length = Byte(bytes, at + 1) | static_cast<size_t>(Byte(bytes, at + 2)) << 8;
    if (length == 0 || length > bytes.size() - at - 3)
        return std::nullopt;
    size_t end = at + 3 + length;
    unsigned sum = 0;
    for (size_t i = at; i < end; ++i)
        sum += Byte(bytes, i);
    return (sum & 0xFF) == 0 ? std::optional<size_t>(end) : std::nullopt;
}

// The format lets a name be empty; translators name every module after its
// source, and an empty name would let through more images that begin with 02h.
bool IsOmf51ModuleHeader(std::string_view bytes, size_t end)
{
    size_t length = end - 3, nameLength = Byte(bytes, 3);
    if (nameLength == 0 || nameLength > Omf51MaxName || length < nameLength + 4)
        return false;
    return std::all_of(bytes.begin() + 4, bytes.begin() + 4 + static_cast<std::ptrdiff_t>(nameLength),
                       [](char c) { return c > ' ' && c < 0x7F; });
}

// The record types that may follow a module header: end, content, fixups,
// segment, scope, debug, public and external definitions, and the range the
// extended and library records take.
bool IsOmf51RecordType(uint8_t type)
{
    constexpr uint8_t known[] = {0x04, 0x06, 0x08, 0x0E, 0x10, 0x12, 0x16, 0x18};
    return std::find(std::begin(known), std::end(known), type) != std::end(known) || (type >= 0x20 && type <= 0x2F);
}

bool IsOmf51(std::string_view bytes)
{
    if (bytes.empty() || Byte(bytes, 0) != Omf51ModuleHeader)
        return false;
    std::optional<size_t> end = Omf51RecordEnd(bytes, 0);
    if (!end || !IsOmf51ModuleHeader(bytes, *end))
        return false;
    return *end == bytes.size() || (IsOmf51RecordType(Byte(bytes, *end)) && Omf51RecordEnd(bytes, *end));
}

// ---- The text objects of sdcc's assembler
//
//   XL2                          radix X/D/Q, byte order H/L, address bytes 2-4
//   H 3 areas 5 global symbols
//   M module ...

std::string_view FirstLine(std::string_view text, size_t& next)
{
    size_t end = std::min(text.find_first_of("\r\n", 0), text.size());
    next = end;
    if (next < text.size())
        next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

bool IsRelObject(std::string_view bytes)
{
    size_t next = 0;
    std::string_view format = FirstLine(bytes, next);
    if (format.size() < 2 || format.size() > 3 || std::string_view("XDQ").find(format[0]) == std::string_view::npos ||
        (format[1] != 'H' && format[1] != 'L') || (format.size() == 3 && (format[2] < '2' || format[2] > '4')))
        return false;
    size_t ignored = 0;
    std::string_view header = FirstLine(bytes.substr(next), ignored);
    return header.substr(0, 2) == "H " && header.find(" areas") != std::string_view::npos;
}

// ---- ELF
//
// The identification, then the header's fields in the file's byte order:
//   offset  0  7F 'E' 'L' 'F'  4 class (1: 32-bit, 2: 64-bit)  5 byte order (1: LE, 2: BE)
//                                 ELF32 at   ELF64 at
//   e_type       2                16         16       1: relocatable
//   e_phoff      4 / 8            28         32       the program header table
//   e_phentsize  2                42         54       its entries' size
//   e_phnum      2                44         56       their count
//   header size                   52         64
// A program header entry:
//   p_type (1: PT_LOAD)  4        0          0
//   p_offset             4 / 8    4          8
//   p_paddr              4 / 8    12         24
//   p_filesz             4 / 8    16         32
//   p_memsz              4 / 8    20         40
//   entry size                    32         56

constexpr std::string_view ElfMagic = "\x7F"
                                      "ELF";
constexpr uint16_t ElfRelocatable = 1;
constexpr uint32_t ElfLoadSegment = 1;
constexpr uint16_t ElfExtendedCount = 0xFFFF; // the count kept elsewhere (PN_XNUM)

struct ElfLayout {
    size_t HeaderSize, PhOff, PhEntSize, PhNum, Word;
    size_t EntrySize, POffset, PPaddr, PFilesz, PMemsz;
};
constexpr ElfLayout Elf32{52, 28, 42, 44, 4, 32, 4, 12, 16, 20};
constexpr ElfLayout Elf64{64, 32, 54, 56, 8, 56, 8, 24, 32, 40};

// At least four digits, as addresses are shown everywhere in the program.
std::string Hex(uint64_t value)
{
    auto low = static_cast<uint32_t>(value);
    if (value <= 0xFFFFFFFFu)
        return NumberToHex(low, 4) + 'h';
    return NumberToHex(static_cast<uint32_t>(value >> 32), 1) + NumberToHex(low, 8) + 'h';
}

// A field reader on a file whose size the caller has checked for each field.
class ElfFields {
public:
    ElfFields(std::string_view bytes, bool bigEndian) : bytes_(bytes), big_(bigEndian) {}
    uint64_t Get(size_t at, size_t size) const
    {
        uint64_t value = 0;
        for (size_t i = 0; i < size; ++i) {
            size_t from = big_ ? at + i : at + size - 1 - i;
            value = value << 8 | static_cast<uint8_t>(bytes_[from]);
        }
        return value;
    }

private:
    std::string_view bytes_;
    bool big_;
};

struct ElfSegment {
    uint64_t Offset, Paddr, Filesz, Memsz;
};

// Reads the file's loadable segments into a copy of the image, the steps in the
// order the file is laid out: identification, header, table, segments.
class ElfLoader {
public:
    ElfLoader(std::string_view bytes, const BufferImage& image) : bytes_(bytes), image_(image) {}

    bool Load(std::string& error)
    {
        error = Identify();
        if (error.empty())
            error = ReadHeader();
        if (error.empty())
            error = LoadSegments();
        return error.empty();
    }

    const BufferImage& Image() const { return image_; }
    const std::optional<uint32_t>& FirstBeyond() const { return firstBeyond_; }

private:
    std::string Identify()
    {
        if (bytes_.substr(0, ElfMagic.size()) != ElfMagic)
            return "no ELF file: it does not start with 7F 'E' 'L' 'F'";
        if (bytes_.size() < 16)
            return "the ELF header is cut short (" + std::to_string(bytes_.size()) + " bytes)";
        uint8_t elfClass = Byte(bytes_, 4), order = Byte(bytes_, 5);
        if (elfClass != 1 && elfClass != 2)
            return "unknown ELF class " + std::to_string(elfClass) + " (1 is 32-bit, 2 is 64-bit)";
        if (order != 1 && order != 2)
            return "unknown ELF byte order " + std::to_string(order) + " (1 is little-endian, 2 is big-endian)";
        layout_ = elfClass == 1 ? &Elf32 : &Elf64;
        fields_.emplace(bytes_, order == 2);
        if (bytes_.size() < layout_->HeaderSize)
            return "the ELF header is cut short (" + std::to_string(bytes_.size()) + " bytes)";
        return {};
    }

    std::string ReadHeader()
    {
        relocatable_ = fields_->Get(16, 2) == ElfRelocatable;
        tableOffset_ = fields_->Get(layout_->PhOff, layout_->Word);
        entrySize_ = fields_->Get(layout_->PhEntSize, 2);
        count_ = fields_->Get(layout_->PhNum, 2);
        if (count_ == 0)
            return NothingToLoad();
        if (count_ == ElfExtendedCount)
            return "more program headers than the ELF header can count";
        if (entrySize_ < layout_->EntrySize)
            return "program header entries of " + std::to_string(entrySize_) + " bytes, fewer than the " +
                   std::to_string(layout_->EntrySize) + " of an entry";
        // count and size are 16 bits each: their product cannot overflow.
        if (tableOffset_ > bytes_.size() || count_ * entrySize_ > bytes_.size() - tableOffset_)
            return "the program header table (" + std::to_string(count_) + " entries at offset " + Hex(tableOffset_) +
                   ") lies beyond the end of the file (" + std::to_string(bytes_.size()) + " bytes)";
        return {};
    }

    std::string NothingToLoad() const
    {
        return relocatable_ ? "an ELF relocatable object, not a linked program: nothing in it has an address"
                            : "no loadable segment of the ELF file holds data";
    }

    ElfSegment Entry(uint64_t index) const
    {
        size_t at = static_cast<size_t>(tableOffset_ + index * entrySize_);
        return {fields_->Get(at + layout_->POffset, layout_->Word), fields_->Get(at + layout_->PPaddr, layout_->Word),
                fields_->Get(at + layout_->PFilesz, layout_->Word), fields_->Get(at + layout_->PMemsz, layout_->Word)};
    }

    std::string LoadSegments()
    {
        bool loaded = false;
        for (uint64_t i = 0; i < count_; ++i) {
            size_t at = static_cast<size_t>(tableOffset_ + i * entrySize_);
            if (fields_->Get(at, 4) != ElfLoadSegment)
                continue;
            ElfSegment segment = Entry(i);
            if (segment.Filesz == 0)
                continue;
            if (std::string error = CheckSegment(segment, i); !error.empty())
                return error;
            Place(segment);
            loaded = true;
        }
        return loaded ? std::string() : NothingToLoad();
    }

    std::string CheckSegment(const ElfSegment& s, uint64_t index) const
    {
        std::string which = "segment " + std::to_string(index) + ": ";
        if (s.Offset > bytes_.size() || s.Filesz > bytes_.size() - s.Offset)
            return which + "its " + std::to_string(s.Filesz) + " bytes at offset " + Hex(s.Offset) +
                   " lie beyond the end of the file (" + std::to_string(bytes_.size()) + " bytes)";
        if (s.Filesz > s.Memsz)
            return which + "more bytes in the file (" + std::to_string(s.Filesz) + ") than in memory (" +
                   std::to_string(s.Memsz) + ")";
        if (s.Paddr > 0xFFFFFFFFu || s.Filesz - 1 > 0xFFFFFFFFu - s.Paddr)
            return which + "its bytes at " + Hex(s.Paddr) + " run past 32-bit addresses";
        return {};
    }

    void Place(const ElfSegment& s)
    {
        const uint64_t size = BufferSize;
        for (uint64_t k = 0; k < s.Filesz && s.Paddr + k < size; ++k)
            image_[static_cast<size_t>(s.Paddr + k)] = Byte(bytes_, static_cast<size_t>(s.Offset + k));
        if (s.Paddr + s.Filesz > size) {
            auto beyond = static_cast<uint32_t>(std::max(s.Paddr, size));
            firstBeyond_ = firstBeyond_ ? std::min(*firstBeyond_, beyond) : beyond;
        }
    }

    std::string_view bytes_;
    BufferImage image_;
    std::optional<uint32_t> firstBeyond_;
    const ElfLayout* layout_ = nullptr;
    std::optional<ElfFields> fields_;
    bool relocatable_ = false;
    uint64_t tableOffset_ = 0, entrySize_ = 0, count_ = 0;
};

} // namespace

ObjectKind DetectObjectFile(std::string_view bytes)
{
    if (bytes.substr(0, ElfMagic.size()) == ElfMagic)
        return ObjectKind::Elf;
    if (bytes.substr(0, 8) == "!<arch>\n" || bytes.substr(0, 8) == "!<thin>\n")
        return ObjectKind::Archive;
    if (bytes.substr(0, 9) == "<SDCCLIB>")
        return ObjectKind::SdccLibrary;
    if (IsRelObject(bytes))
        return ObjectKind::RelObject;
    if (IsOmf51(bytes))
        return ObjectKind::Omf51;
    return ObjectKind::None;
}

std::string ObjectKindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::None: return "no object file";
    case ObjectKind::Elf: return "an ELF file";
    case ObjectKind::Omf51: return "an OMF-51 object file";
    case ObjectKind::Archive: return "an ar archive (a .lib or .a library)";
    case ObjectKind::RelObject: return "an sdcc object file (.rel)";
    case ObjectKind::SdccLibrary: return "an sdcc library";
    }
    return "no object file";
}

std::string ObjectKindHint(ObjectKind kind)
{
    const std::string name = ObjectKindName(kind);
    switch (kind) {
    case ObjectKind::None: return name;
    case ObjectKind::Elf:
        return name + ": its loadable segments are programmed at their physical addresses "
                      "(objcopy -O ihex makes an Intel HEX image of it)";
    case ObjectKind::Omf51:
        return name + ", not an image: make one with OH51 from the linked module, or program the "
                      ".ihx sdcc leaves beside it (packihx makes it a .hex)";
    case ObjectKind::Archive:
    case ObjectKind::SdccLibrary:
        return name + ", not an image: link a program with it and program the Intel HEX file the "
                      "linker makes";
    case ObjectKind::RelObject:
        return name + ", not an image: link it with sdcc and program the .ihx it makes "
                      "(packihx makes it a .hex)";
    }
    return name;
}

bool LoadElfImage(std::string_view bytes, BufferImage& image, std::optional<uint32_t>& firstBeyond, std::string& error)
{
    ElfLoader loader(bytes, image);
    if (!loader.Load(error))
        return false;
    image = loader.Image();
    firstBeyond = loader.FirstBeyond();
    return true;
}
