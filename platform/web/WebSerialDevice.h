// A serial port of the browser (Web Serial): the USB-serial adapter the user
// granted the page in the browser's chooser, opened at the line's settings. The
// page's side (web/page.js, Module.vel52.serial) reads the port as bytes arrive
// and keeps them until Read takes them; Wait returns to the browser until they
// come, the port is gone or the deadline passes.
#pragma once

#include "platform/SerialDevice.h"

class WebSerialDevice final : public SerialDevice {
public:
    // The name the serial line's device setting gives this port.
    static constexpr const char* DeviceName = "webserial";

    // Opens the granted port at 19200 8N1; the refusal says why when there is none
    // or the browser has no Web Serial.
    static SerialOpenResult Open();

    WebSerialDevice() = default; // an open port: Open makes it
    ~WebSerialDevice() override;

    size_t Read(uint8_t* data, size_t size) override;
    size_t Write(const uint8_t* data, size_t size) override;
    WaitResult Wait(bool wantRoom, uint64_t deadlineMs) override;
    bool HungUp() const override;
    bool Configure(const SerialLineSettings& settings) override;
    void DiscardInput() override;
    std::string Name() const override { return "Web Serial port"; }
    bool LowLatency() const override { return true; }
};
