// Fuzz target: a resource container from outside, opened and every item read and
// built with the loader of its type, and the same bytes given to each loader
// directly. Nothing may crash or read outside the input.
#include "resfile/ResourceFile.h"
#include "resfile/ResourceStore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

void Exercise(uint16_t type, std::span<const uint8_t> data)
{
    if (type == ObjectType::StringList) {
        if (const auto list = StringList::Load(data)) {
            // A damaged list may claim every number: look at the ends of some runs.
            const auto& records = list->Records();
            for (size_t i = 0; i < records.size() && i < 64; ++i) {
                (void)list->Get(records[i].First);
                (void)list->Get(uint32_t{records[i].First} + records[i].Count - 1);
            }
            (void)list->Get(2102);
        }
    } else if (type == ObjectType::Icon) {
        if (const auto icon = IconImages::Load(data))
            for (int scheme = 0; scheme < 3; ++scheme)
                (void)icon->Image(scheme).size();
    } else if (type >= ObjectType::FirstFont && type <= ObjectType::Font) {
        (void)FontData::Load(type, data);
    } else if (type == ObjectType::DriverSet) {
        if (const auto set = DriverSet::Load(data))
            (void)set->ForDriver(9);
    } else if (type == ObjectType::ColourTables) {
        if (const auto tables = ColourTables::Load(data))
            (void)tables->Entry(1010, 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::vector<uint8_t> input(bytes, bytes + size);

    ResourceFile file;
    if (file.Open(std::make_unique<MemorySource>(input), 0, input.size()) == ResourceFile::Status::Ok) {
        const std::vector<ResourceEntry> index = file.Index();
        for (const ResourceEntry& entry : index)
            if (const auto item = file.Read(entry.Key))
                Exercise(item->Type, item->Data);
    }

    // The same bytes as an executable carrying a container behind a trailer.
    MemorySource source(input);
    uint64_t start = 0;
    uint64_t length = 0;
    if (ResourceFile::FindTrailer(source, start, length) == ResourceFile::TrailerStatus::Found)
        (void)file.Open(std::make_unique<MemorySource>(input), start, length);

    for (uint16_t type : {ObjectType::StringList, ObjectType::Icon, ObjectType::Font,
                          ObjectType::DriverSet, ObjectType::ColourTables})
        Exercise(type, input);
    return 0;
}
