// The two calls that read and write a serial port's driver settings beyond
// termios (TIOCGSERIAL and TIOCSSERIAL on a struct serial_struct from
// linux/serial.h). SerialDevice uses them for the low-latency setting of USB
// adapters; only real hardware has that setting, so tests hand in a driver of
// their own that has it.
#pragma once

struct serial_struct;

class SerialInfoCalls {
public:
    virtual ~SerialInfoCalls() = default;
    // As ioctl answers: 0 when done, else -1 with errno set (a pseudo-terminal
    // says ENOTTY or EINVAL: it has no such settings).
    virtual int Get(int fd, serial_struct& info) = 0;
    virtual int Set(int fd, const serial_struct& info) = 0;

    // The kernel's driver of the descriptor.
    static SerialInfoCalls& System();
};
