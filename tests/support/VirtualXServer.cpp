// Xvfb started for a test or benchmark of its own.
#include "tests/support/VirtualXServer.h"

namespace testsupport {

bool VirtualXServer::Start(const std::string& screen, std::chrono::milliseconds limit)
{
    Stop();
    // The number comes on its standard output; the server is chatty on its
    // standard error.
    server_ = ChildProcess({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"},
                           ChildOptions().In(ChildStream::Null()).Out(ChildStream::Pipe()).Err(ChildStream::Null()));
    const std::string number = server_.ReadLine(limit);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        Stop();
        return false;
    }
    display_ = ":" + number;
    return true;
}

void VirtualXServer::Stop()
{
    server_.Stop();
    display_.clear();
}

} // namespace testsupport
