// An X server of the caller's own for the real-window tests and benchmarks: Xvfb
// on a display number it picks itself, which it tells once it accepts connections
// (-displayfd), no TCP, one screen of the size asked for. The start is waited for
// within a bound; the server ends with the object.
#pragma once

#include "tests/support/ChildProcess.h"

#include <chrono>
#include <string>

namespace testsupport {

class VirtualXServer {
public:
    VirtualXServer() = default;
    ~VirtualXServer() { Stop(); }
    VirtualXServer(const VirtualXServer&) = delete;
    VirtualXServer& operator=(const VirtualXServer&) = delete;

    static bool Available() { return FindOnPath("Xvfb").has_value(); }

    // `screen` as Xvfb takes it: "1024x768x24". False when the server did not
    // come up within the limit (it is ended then).
    bool Start(const std::string& screen, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // ":N" once started.
    const std::string& Display() const { return display_; }
    void Stop();

private:
    ChildProcess server_;
    std::string display_;
};

} // namespace testsupport
