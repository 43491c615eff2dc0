// A serial device that passes everything through and notes the last reply to
// each command, so that the front end can show what the programmer said during
// an identification (its version, the chip's signature) without a second
// exchange.
#pragma once

#include "platform/SerialDevice.h"

#include <map>
#include <memory>
#include <string>

// The lines seen on the line, shared between the device (owned by the serial port)
// and the front end.
class RecordedLines {
public:
    void Sent(uint8_t byte);
    void Received(uint8_t byte);
    // The last complete reply to a command beginning with these letters ("OS");
    // empty when there was none.
    std::string LastReplyTo(const std::string& letters) const;
    // The last command line sent (with its checksum), and what came back to it,
    // complete or not: empty when nothing came.
    const std::string& LastCommand() const { return lastCommand_; }
    std::string LastAnswer() const;
    // Forgets the replies seen so far (a new chip is in the socket).
    void Forget() { replies_.clear(); }

private:
    static bool LineEnd(uint8_t byte) { return byte == '\r' || byte == '\n'; }

    std::string sending_;
    std::string lastCommand_;
    std::string receiving_;
    std::map<std::string, std::string> replies_; // by the command's two letters
    std::string lastAnswer_;                     // the last line, to the last command
};

class LineRecorder final : public SerialDevice {
public:
    LineRecorder(std::unique_ptr<SerialDevice> inner, std::shared_ptr<RecordedLines> lines);

    size_t Read(uint8_t* data, size_t size) override;
    size_t Write(const uint8_t* data, size_t size) override;
    WaitResult Wait(bool wantRoom, uint64_t deadlineMs) override { return inner_->Wait(wantRoom, deadlineMs); }
    bool HungUp() const override { return inner_->HungUp(); }
    bool Configure(const SerialLineSettings& settings) override { return inner_->Configure(settings); }
    void DiscardInput() override { inner_->DiscardInput(); }
    std::string Name() const override { return inner_->Name(); }
    bool LowLatency() const override { return inner_->LowLatency(); }

private:
    std::unique_ptr<SerialDevice> inner_;
    std::shared_ptr<RecordedLines> lines_;
};
