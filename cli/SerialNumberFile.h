// --serial-file FILE: the next serial number, kept across runs. A number is
// reserved before its chip is programmed: the file then already names the
// number after it, written durably (a new file, fsync, rename over the old one,
// fsync of the directory), so a run killed at any point never hands a number out
// twice; a number reserved for a chip that failed or was never programmed is
// spent (the production log records it with the chip).
//
// FILE holds the next number in decimal and a line end. FILE.lock is locked
// with flock for each reservation, so processes sharing the file take turns; a
// mutex does the same for the threads of one process (the ports of a gang run).
// When FILE does not exist yet, the first number is the given start. FILE must
// be a regular file: a named pipe or a device at its name is refused (opened
// without waiting for a pipe's writer, so the refusal comes at once).
#pragma once

#include "cli/SerialSource.h"
#include "platform/FileSyncCalls.h"

#include <cstdint>
#include <mutex>
#include <string>

class SerialNumberFile final : public SerialSource {
public:
    // The sync and rename of each reservation go through `calls`.
    SerialNumberFile(std::string path, uint64_t start, uint64_t step, FileSyncCalls& calls = FileSyncCalls::System());

    // Reserves the next number: true with it in number, the file then naming the
    // one after it. False with a message (nothing reserved, the file unchanged)
    // when the file cannot be read or written, is malformed, or the number would
    // be past largest.
    bool Reserve(uint64_t largest, uint64_t& number, std::string& error) override;

    // The number the next reservation would give (for messages); false when the
    // file cannot be read.
    bool Peek(uint64_t& number, std::string& error) const;

    // Whether the file at path, when there is one, can serve a run: a regular
    // file that holds a number. False with the reason ("--serial-file PATH: a
    // named pipe, not a regular file"). For the check before the first chip.
    static bool Check(const std::string& path, std::string& error);

private:
    static bool ReadNext(const std::string& path, uint64_t start, uint64_t& next, std::string& error);
    bool WriteNext(uint64_t next, std::string& error) const;

    std::string path_;
    uint64_t start_;
    uint64_t step_;
    FileSyncCalls& calls_;
    std::mutex mutex_;
};
