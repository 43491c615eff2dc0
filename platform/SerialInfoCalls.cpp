// The kernel's side of SerialInfoCalls: the two ioctls themselves.
#include "platform/SerialInfoCalls.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

namespace {

class SystemSerialInfoCalls final : public SerialInfoCalls {
public:
    int Get(int fd, serial_struct& info) override { return ::ioctl(fd, TIOCGSERIAL, &info); }
    int Set(int fd, const serial_struct& info) override { return ::ioctl(fd, TIOCSSERIAL, &info); }
};

} // namespace

SerialInfoCalls& SerialInfoCalls::System()
{
    static SystemSerialInfoCalls calls;
    return calls;
}
