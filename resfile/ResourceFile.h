// The keyed resource container ("FBPR"): reading it from a file or from memory,
// and composing one. The resource compiler writes it, the program reads it.
//
//   offset  size  field
//   0       4     signature "FBPR"
//   4       4     resource size: bytes after these first 8, through the index end
//   8       4     index position, counted from the signature
//   12      ...   items: 16-bit object type, then the object's stored form
//   index   2+2+2 count, limit, growth delta
//           ...   count entries: position (32-bit), size (32-bit, with the type
//                 word), key (length byte + bytes); sorted by key in byte order
//
// All numbers are little-endian. Positions count from the signature, which starts
// a stand-alone ".RES" file or lies behind the program's own code, found through a
// 16-byte trailer at the end of the executable:
//
//   "VEL52RES" (8)   container start (32-bit)   container length (32-bit)
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Random access to the bytes of a file or of a memory block. ReadAt fails (false)
// rather than reading past the end.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    virtual bool ReadAt(uint64_t offset, std::span<uint8_t> out) = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(uint64_t offset, std::span<uint8_t> out) override;

private:
    std::vector<uint8_t> bytes_;
};

class FileSource : public ByteSource {
public:
    // Opens the file for reading; Valid() tells whether that worked.
    // Close-on-exec: the DOS shell and the simulator do not inherit it.
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    bool Valid() const { return valid_; }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, std::span<uint8_t> out) override;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    bool valid_ = false;
};

// One item as stored: its key, its object type and the stored form after the type.
struct ResourceItem {
    std::string Key;
    uint16_t Type = 0;
    std::vector<uint8_t> Data;
};

struct ResourceEntry {
    std::string Key;
    uint32_t Position = 0; // from the signature
    uint32_t Size = 0;     // including the object-type word
};

class ResourceFile {
public:
    enum class Status {
        Ok,          // header and index read
        NoSignature, // readable, but not a container: opened with an empty index
        Damaged,     // cannot be read, truncated, or the index is inconsistent
    };

    static constexpr char Signature[4] = {'F', 'B', 'P', 'R'};
    static constexpr size_t HeaderSize = 12;
    static constexpr char TrailerMagic[8] = {'V', 'E', 'L', '5', '2', 'R', 'E', 'S'};
    static constexpr size_t TrailerSize = 16;
    // More entries than a collection of the system can hold mean a damaged file.
    static constexpr uint32_t MaxEntries = 16380;

    // Reads header and index of the container occupying [start, start + length) of
    // the source. The source is kept for reading items later.
    Status Open(std::unique_ptr<ByteSource> source, uint64_t start, uint64_t length);
    // A stand-alone resource file: the container starts at offset 0.
    Status OpenStandalone(const std::string& path);
    // An executable with the container appended: found through the trailer. A file
    // without a trailer opens with an empty index (NoSignature).
    Status OpenAppended(const std::string& path);
    void Close();
    bool IsOpen() const { return source_ != nullptr; }

    const std::vector<ResourceEntry>& Index() const { return index_; }
    // The item of exactly this key; nullopt when there is none or it cannot be read.
    std::optional<ResourceItem> Read(std::string_view key);

    // --- writing ---------------------------------------------------------------------
    // The bytes of a container holding these items (keys unique, at most 255 bytes,
    // items of at most 4 GiB in all). On failure returns nullopt and says why.
    static std::optional<std::vector<uint8_t>> Compose(std::vector<ResourceItem> items, std::string& error);
    static std::vector<uint8_t> Trailer(uint32_t start, uint32_t length);
    // Where the appended container lies. Found: a valid trailer; NotFound: none at all;
    // Damaged: a trailer whose numbers do not fit the file.
    enum class TrailerStatus { Found, NotFound, Damaged };
    static TrailerStatus FindTrailer(ByteSource& source, uint64_t& start, uint64_t& length);
    // Byte order of keys: unsigned bytes, so capitals come before small letters.
    static bool KeyLess(std::string_view a, std::string_view b);

private:
    Status ReadIndex(uint64_t indexPosition);

    std::unique_ptr<ByteSource> source_;
    uint64_t start_ = 0;
    uint64_t length_ = 0;
    std::vector<ResourceEntry> index_;
};
