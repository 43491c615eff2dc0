// The keyed resource container: reading with every position and count checked
// against the bytes that are really there, and composing.
#include "resfile/ResourceFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Reads the low byte first whatever the machine's byte order or the pointer's alignment: 34 12
// gives 0x1234. The caller must have two bytes there.
uint16_t Word(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened before its shift, as a top byte of 0x80 or more shifted by 24 would not fit
// a signed int.
uint32_t Long(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutWord(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLong(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Overwrites four bytes that must already exist; Compose uses it for header fields whose values
// are known only at the end.
void SetLong(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// True when [offset, offset + size) lies inside [0, limit), without overflow.
bool Fits(uint64_t offset, uint64_t size, uint64_t limit)
{
    // The first test keeps the subtraction from wrapping. Adding instead could wrap: offset 10 and
    // size 2^64 - 4 would sum to 6 and pass a limit of 100.
    return offset <= limit && size <= limit - offset;
}

} // namespace

// --- sources --------------------------------------------------------------------------

bool MemorySource::ReadAt(uint64_t offset, std::span<uint8_t> out)
{
    // A range that is only partly there is refused whole, and out is left untouched.
    if (!Fits(offset, out.size(), bytes_.size()))
        return false;
    std::copy_n(bytes_.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
    return true;
}

FileSource::FileSource(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    struct stat info {};
    // Only a regular file has a size that every later range check can rest on; a directory, for
    // one, also opens read-only. The descriptor stays with the object and the destructor closes
    // it.
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    size_ = static_cast<uint64_t>(info.st_size);
    valid_ = true;
}

FileSource::~FileSource()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileSource::ReadAt(uint64_t offset, std::span<uint8_t> out)
{
    if (!valid_ || !Fits(offset, out.size(), size_))
        return false;
    // pread may deliver less than asked, so the loop goes on from what has arrived; a signal
    // merely repeats the call.
    size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file, reached when it has shrunk since its size was taken.
        // Without this exit the loop would never end.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// --- reading ----------------------------------------------------------------------------

ResourceFile::Status ResourceFile::Open(std::unique_ptr<ByteSource> source, uint64_t start, uint64_t length)
{
    // Whatever was open goes first, so a failed Open leaves an empty object and not the previous
    // container's items.
    Close();
    if (!source || !Fits(start, length, source->Size()))
        return Status::Damaged;
    source_ = std::move(source);
    start_ = start;
    length_ = length;

    uint8_t header[HeaderSize];
    // The length is tested before the read, so a span shorter than the signature counts as having
    // none, not as damaged.
    const bool haveSignature = length_ >= sizeof Signature &&
                               source_->ReadAt(start_, std::span(header, sizeof Signature)) &&
                               std::memcmp(header, Signature, sizeof Signature) == 0;
    if (!haveSignature)
        return Status::NoSignature; // opens, but every item is missing
    if (length_ < HeaderSize || !source_->ReadAt(start_, std::span(header, HeaderSize))) {
        Close();
        return Status::Damaged;
    }
    // The resource size counts from byte 8 through the end of the index; whatever
    // follows (nothing, normally) is not ours.
    const uint64_t containerSize = 8 + static_cast<uint64_t>(Long(header + 4));
    // A size field of 100 stands for 108 bytes. The sum is made in 64 bits, so even the largest
    // field value cannot wrap to a small size and pass.
    if (containerSize > length_) {
        Close();
        return Status::Damaged;
    }
    // Narrowed before ReadIndex runs, because that checks the index and every item against
    // length_.
    length_ = containerSize;
    const Status status = ReadIndex(Long(header + 8));
    if (status != Status::Ok)
        Close();
    return status;
}

// Positions in the container count from its own start; start_ is added only when reading. Entries
// gather in a local list that replaces index_ after the last one has passed, so a damaged index
// leaves no half-filled one behind.
ResourceFile::Status ResourceFile::ReadIndex(uint64_t indexPosition)
{
    constexpr uint64_t IndexHeader = 6;
    constexpr uint64_t EntryFixed = 9; // position, size, key length
    if (indexPosition < HeaderSize || !Fits(indexPosition, IndexHeader, length_))
        return Status::Damaged;
    uint8_t head[IndexHeader];
    if (!source_->ReadAt(start_ + indexPosition, head))
        return Status::Damaged;
    const uint32_t count = Word(head); // limit and delta only size a collection
    if (count > MaxEntries)
        return Status::Damaged;

    uint64_t at = indexPosition + IndexHeader;
    // Checked before the reserve, so a false count cannot ask for memory the file does not
    // justify. With 20 bytes left, 20 / 9 allows 2 entries and a count of 3 is refused. The Fits
    // test above guarantees that at is not past length_.
    if ((length_ - at) / EntryFixed < count)
        return Status::Damaged; // the entries cannot all be there
    std::vector<ResourceEntry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t fixed[EntryFixed];
        if (!Fits(at, EntryFixed, length_) || !source_->ReadAt(start_ + at, fixed))
            return Status::Damaged;
        at += EntryFixed;
        ResourceEntry entry;
        entry.Position = Long(fixed);
        entry.Size = Long(fixed + 4);
        const uint8_t keyLength = fixed[8];
        // The key is read straight into the string, so it needs its full size first. The length is
        // a single byte, so this is at most 255.
        entry.Key.resize(keyLength);
        if (!Fits(at, keyLength, length_) ||
            !source_->ReadAt(start_ + at, std::span(reinterpret_cast<uint8_t*>(entry.Key.data()), keyLength)))
            return Status::Damaged;
        at += keyLength;
        // An item must hold at least its type word and lie behind the header, inside
        // the container.
        if (entry.Size < 2 || entry.Position < HeaderSize || !Fits(entry.Position, entry.Size, length_))
            return Status::Damaged;
        entries.push_back(std::move(entry));
    }
    index_ = std::move(entries);
    return Status::Ok;
}

ResourceFile::Status ResourceFile::OpenStandalone(const std::string& path)
{
    auto file = std::make_unique<FileSource>(path);
    if (!file->Valid()) {
        Close();
        return Status::Damaged;
    }
    // Taken before the call, since arguments may be evaluated in any order and file is null once
    // it has been moved from.
    const uint64_t size = file->Size();
    return Open(std::move(file), 0, size);
}

ResourceFile::Status ResourceFile::OpenAppended(const std::string& path)
{
    auto file = std::make_unique<FileSource>(path);
    if (!file->Valid()) {
        Close();
        return Status::Damaged;
    }
    uint64_t start = 0;
    uint64_t length = 0;
    // start and length are used only when the trailer is found; a damaged one leaves the switch
    // and ends in Close, so no earlier container stays open.
    switch (FindTrailer(*file, start, length)) {
    case TrailerStatus::Found: return Open(std::move(file), start, length);
    case TrailerStatus::NotFound:
        // No resources behind the code: an empty index, as for a file without the
        // signature.
        return Open(std::move(file), 0, 0);
    case TrailerStatus::Damaged: break;
    }
    Close();
    return Status::Damaged;
}

void ResourceFile::Close()
{
    source_.reset();
    start_ = 0;
    length_ = 0;
    index_.clear();
}

std::optional<ResourceItem> ResourceFile::Read(std::string_view key)
{
    if (!source_)
        return std::nullopt;
    // A linear search: it finds the item even in an index that is not sorted.
    const auto entry = std::find_if(index_.begin(), index_.end(), [&](const ResourceEntry& e) { return e.Key == key; });
    if (entry == index_.end())
        return std::nullopt;
    // ReadIndex admitted no entry smaller than 2 bytes, so the type word and the begin() + 2 below
    // stay inside the buffer. An item of exactly 2 bytes gives empty Data.
    std::vector<uint8_t> bytes(entry->Size);
    if (!source_->ReadAt(start_ + entry->Position, bytes))
        return std::nullopt;
    ResourceItem item;
    item.Key = entry->Key;
    item.Type = Word(bytes.data());
    item.Data.assign(bytes.begin() + 2, bytes.end());
    return item;
}

// --- writing ----------------------------------------------------------------------------

bool ResourceFile::KeyLess(std::string_view a, std::string_view b)
{
    // Compares as unsigned bytes, because plain char may be signed and would then put 0xE9 before
    // "A". A key that is the beginning of another sorts first: "AB" before "ABC".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
    });
}

std::optional<std::vector<uint8_t>> ResourceFile::Compose(std::vector<ResourceItem> items, std::string& error)
{
    if (items.size() > MaxEntries) {
        error = "too many items";
        return std::nullopt;
    }
    // Sorting also brings equal keys together, so comparing each item with the one before it finds
    // every duplicate.
    std::sort(items.begin(), items.end(),
              [](const ResourceItem& a, const ResourceItem& b) { return KeyLess(a.Key, b.Key); });
    for (size_t i = 0; i < items.size(); ++i) {
        // The index stores the key length in one byte.
        if (items[i].Key.size() > 255) {
            error = "key longer than 255 bytes: " + items[i].Key.substr(0, 40) + "...";
            return std::nullopt;
        }
        if (i > 0 && items[i].Key == items[i - 1].Key) {
            error = "duplicate key: " + items[i].Key;
            return std::nullopt;
        }
    }

    // The layout is header, items, index. The two zero words hold the places at bytes 4 and 8 that
    // SetLong fills once the sizes are known.
    std::vector<uint8_t> out(Signature, Signature + sizeof Signature);
    PutLong(out, 0); // resource size, set below
    PutLong(out, 0); // index position, set below
    std::vector<uint32_t> positions;
    for (const ResourceItem& item : items) {
        const uint64_t position = out.size();
        // Summed in 64 bits and checked before the cast below, since the index stores positions as
        // 32-bit values.
        if (position + 2 + item.Data.size() > std::numeric_limits<uint32_t>::max()) {
            error = "resources larger than 4 GiB";
            return std::nullopt;
        }
        positions.push_back(static_cast<uint32_t>(position));
        PutWord(out, item.Type);
        out.insert(out.end(), item.Data.begin(), item.Data.end());
    }

    const uint64_t indexPosition = out.size();
    const auto count = static_cast<uint16_t>(items.size());
    constexpr uint16_t Delta = 8;
    PutWord(out, count);
    // Rounds the count up to a multiple of Delta: 9 items give (9 + 7) / 8 * 8 = 16, 8 give 8, and
    // none give 0. ReadIndex skips this word and the next.
    PutWord(out, static_cast<uint16_t>((count + Delta - 1) / Delta * Delta)); // the limit
    PutWord(out, Delta);
    for (size_t i = 0; i < items.size(); ++i) {
        PutLong(out, positions[i]);
        // The stored size includes the two bytes of the type word, which Read takes off again.
        PutLong(out, static_cast<uint32_t>(2 + items[i].Data.size()));
        out.push_back(static_cast<uint8_t>(items[i].Key.size()));
        out.insert(out.end(), items[i].Key.begin(), items[i].Key.end());
    }
    // The check in the item loop does not cover the index, which may carry the total past the
    // 32-bit limit.
    if (out.size() > std::numeric_limits<uint32_t>::max()) {
        error = "resources larger than 4 GiB";
        return std::nullopt;
    }
    // The field leaves out the first 8 bytes, which Open adds back: a container of 108 bytes
    // stores 100.
    SetLong(out, 4, static_cast<uint32_t>(out.size() - 8));
    SetLong(out, 8, static_cast<uint32_t>(indexPosition));
    return out;
}

// Must be written directly behind the container, with start as the container's position in the
// finished file; FindTrailer refuses a trailer whose numbers do not meet its own place.
std::vector<uint8_t> ResourceFile::Trailer(uint32_t start, uint32_t length)
{
    std::vector<uint8_t> out(TrailerMagic, TrailerMagic + sizeof TrailerMagic);
    PutLong(out, start);
    PutLong(out, length);
    return out;
}

ResourceFile::TrailerStatus ResourceFile::FindTrailer(ByteSource& source, uint64_t& start, uint64_t& length)
{
    const uint64_t size = source.Size();
    uint8_t trailer[TrailerSize];
    // The size test comes first, as size - TrailerSize would wrap for a shorter file. A failed
    // read also counts as no trailer.
    if (size < TrailerSize || !source.ReadAt(size - TrailerSize, trailer) ||
        std::memcmp(trailer, TrailerMagic, sizeof TrailerMagic) != 0)
        return TrailerStatus::NotFound;
    // Both are 64-bit, so the sum of two 32-bit values below cannot wrap. Start 1000 and length
    // 200 fit only a trailer that begins at 1200. They are set even when the answer is Damaged.
    start = Long(trailer + 8);
    length = Long(trailer + 12);
    // The container ends where the trailer begins.
    if (start + length != size - TrailerSize)
        return TrailerStatus::Damaged;
    return TrailerStatus::Found;
}
