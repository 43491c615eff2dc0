// Heap queries. Memory is plentiful by default; VEL52_MEMORY=N simulates a heap of
// N bytes against which the big allocations (document lines, background strips,
// rings, the edit copy) are charged, so the low-memory paths can be run and tested.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Memory {
uint32_t MemAvail();       // total free
uint32_t MaxAvail();       // largest free block
bool Charge(size_t bytes); // false (nothing charged) when the simulated heap lacks it
void Release(size_t bytes);
void SetLimit(int64_t bytes); // tests: -1 = unlimited, as without VEL52_MEMORY
} // namespace Memory

// A charge held for the life of the object.
class MemoryCharge {
public:
    explicit MemoryCharge(size_t bytes) : bytes_(Memory::Charge(bytes) ? bytes : 0), ok_(bytes_ == bytes) {}
    ~MemoryCharge()
    {
        if (bytes_)
            Memory::Release(bytes_);
    }
    MemoryCharge(const MemoryCharge&) = delete;
    MemoryCharge& operator=(const MemoryCharge&) = delete;
    bool Ok() const { return ok_; }

private:
    size_t bytes_;
    bool ok_;
};
