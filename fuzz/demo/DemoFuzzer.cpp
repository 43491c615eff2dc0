// Fuzzes the demo file as a replay reads it, from memory (no file per input): the
// records are read to the end and, as the replay does at the end, again from the
// first one. Every whole record after the header is read, a partial one never; the
// second round gives the same events; each event's stored form reads back to the
// same event; and a caption key among them is only an event like any other.
#include "kit/Event.h"
#include "shell/DemoFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Replayed {
    Event Read;
    uint8_t Shift;
};

bool Same(const Event& a, const Event& b)
{
    return a.ToStored() == b.ToStored();
}

std::vector<Replayed> OneRound(DemoFile& demo, size_t limit)
{
    std::vector<Replayed> round;
    Event event;
    uint8_t shift = 0;
    while (round.size() <= limit && demo.Read(event, shift))
        round.push_back({event, shift});
    return round;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DemoFile demo;
    if (!demo.OpenForReplay(std::span<const uint8_t>(data, size)))
        std::abort(); // bytes in memory always open
    const size_t whole =
        size > static_cast<size_t>(DemoFile::HeaderSize) ? (size - DemoFile::HeaderSize) / DemoFile::RecordSize : 0;
    std::vector<Replayed> first = OneRound(demo, whole);
    if (first.size() != whole)
        std::abort();
    if (whole == 0)
        return 0; // the replay ends: nothing to go round
    if (!demo.Rewind())
        std::abort();
    std::vector<Replayed> second = OneRound(demo, whole);
    if (second.size() != whole)
        std::abort();
    for (size_t i = 0; i < whole; ++i) {
        if (!Same(first[i].Read, second[i].Read) || first[i].Shift != second[i].Shift)
            std::abort();
        // What a recording would write for the event reads back as the same event.
        Event again;
        uint8_t shift = 0;
        DemoFile::Decode(DemoFile::Encode(first[i].Read, first[i].Shift), again, shift);
        if (!Same(again, first[i].Read) || shift != first[i].Shift)
            std::abort();
    }
    return 0;
}
