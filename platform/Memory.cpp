// The heap queries. Without a limit memory is plentiful; VEL52_MEMORY=N (or SetLimit)
// makes a simulated heap of N bytes against which the big allocations are charged.
#include "platform/Memory.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// What the queries answer without a limit: large, and still positive when a caller
// keeps it in a signed 32-bit number.
constexpr uint32_t Plenty = 0x7FFFFFFF;

struct Heap {
    std::mutex Lock;
    int64_t Limit = -1; // -1: unlimited
    uint64_t Used = 0;
};

int64_t LimitFromEnvironment()
{
    const char* text = std::getenv("VEL52_MEMORY");
    if (!text || !*text)
        return -1;
    int64_t value = -1;
    auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    if (error != std::errc() || *end != '\0' || value < 0) {
        std::fprintf(stderr, "VEL52_MEMORY=%s is not a byte count; memory is not limited.\n", text);
        return -1;
    }
    return value;
}

Heap& TheHeap()
{
    static Heap heap;
    static std::once_flag read;
    std::call_once(read, [] { heap.Limit = LimitFromEnvironment(); });
    return heap;
}

uint32_t FreeLocked(const Heap& heap)
{
    if (heap.Limit < 0)
        return Plenty;
    uint64_t limit = static_cast<uint64_t>(heap.Limit);
    uint64_t free = heap.Used >= limit ? 0 : limit - heap.Used;
    return free > Plenty ? Plenty : static_cast<uint32_t>(free);
}

} // namespace

namespace Memory {

uint32_t MemAvail()
{
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.Lock);
    return FreeLocked(heap);
}

// The simulated heap does not fragment: its largest block is all that is free.
uint32_t MaxAvail()
{
    return MemAvail();
}

bool Charge(size_t bytes)
{
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.Lock);
    if (heap.Limit >= 0 && bytes > FreeLocked(heap))
        return false;
    heap.Used += bytes;
    return true;
}

void Release(size_t bytes)
{
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.Lock);
    heap.Used -= bytes > heap.Used ? heap.Used : bytes;
}

// Charges already made stay counted, so objects holding them still balance.
void SetLimit(int64_t bytes)
{
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.Lock);
    heap.Limit = bytes < 0 ? -1 : bytes;
}

} // namespace Memory
