// Reading and writing the demo file's records.
#include "shell/DemoFile.h"

#include "platform/WorkFile.h"

#include <algorithm>
#include <span>

bool DemoFile::OpenForReplay(const std::string& path)
{
    Close();
    file_ = std::fopen(path.c_str(), "rbe");
    if (!file_)
        return false;
    if (!Rewind()) {
        Close();
        return false;
    }
    return true;
}

bool DemoFile::OpenForReplay(std::span<const uint8_t> bytes)
{
    Close();
    // No record fits: opened and empty, as a file that short (a stream in memory
    // needs one byte, and cannot be positioned past its end).
    const bool records = bytes.size() > static_cast<size_t>(HeaderSize);
    memory_.assign(bytes.begin(), bytes.end());
    if (!records)
        memory_.assign(1, 0);
    file_ = fmemopen(memory_.data(), memory_.size(), "rb");
    if (!file_)
        return false;
    if (!records)
        return std::fseek(file_, 0, SEEK_END) == 0;
    if (!Rewind()) {
        Close();
        return false;
    }
    return true;
}

bool DemoFile::Create(const std::string& path)
{
    Close();
    // The recording is a work file: created fresh, never through a planted link.
    file_ = CreateWorkFile(path);
    if (!file_)
        return false;
    if (std::fwrite(Header.data(), 1, Header.size(), file_) != Header.size() || std::fflush(file_) != 0) {
        Close();
        return false;
    }
    return true;
}

void DemoFile::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    memory_.clear();
}

bool DemoFile::Read(Event& event, uint8_t& shift)
{
    if (!file_)
        return false;
    Record record{};
    if (std::fread(record.data(), 1, record.size(), file_) != record.size())
        return false;
    Decode(record, event, shift);
    return true;
}

bool DemoFile::Rewind()
{
    if (!file_)
        return false;
    std::clearerr(file_);
    return std::fseek(file_, HeaderSize, SEEK_SET) == 0;
}

bool DemoFile::Write(const Event& event, uint8_t shift)
{
    if (!file_)
        return false;
    const Record record = Encode(event, shift);
    return std::fwrite(record.data(), 1, record.size(), file_) == record.size() && std::fflush(file_) == 0;
}

DemoFile::Record DemoFile::Encode(const Event& event, uint8_t shift)
{
    Record record{};
    const Event::Stored stored = event.ToStored();
    std::copy(stored.begin(), stored.end(), record.begin());
    record[Event::StoredSize] = shift;
    return record;
}

void DemoFile::Decode(const Record& record, Event& event, uint8_t& shift)
{
    event = Event::FromStored(std::span<const uint8_t, Event::StoredSize>(record.data(), Event::StoredSize));
    shift = record[Event::StoredSize];
}
