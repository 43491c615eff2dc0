// vel52-sim: plays the device programmer at the other end of a serial line (a
// pseudo-terminal), with the chip in its socket, the line's real pace, the
// programming time, a command log and injected faults. See Usage() below.
#include "platform/Version.h"
#include "tools/sim/ControlFifo.h"
#include "tools/sim/ProgrammerSim.h"
#include "tools/sim/SimControl.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// Runs the simulator as a process on a terminal line. main reads the options, builds the chip
// model, sets up the signals, creates the control pipe and opens the line, then leaves the work to
// LineServer::Run. There, received bytes become lines with a ready time, a line's reply goes into
// outgoing_, and bytes that are due pass the fault injection into unsent_ and from there to the
// terminal. The next line is answered when both queues are empty, so replies do not overlap. The
// server borrows the options, model, log and pipe, which therefore have to outlive it.
const char* const UsageText = R"USAGE(Usage: vel52-sim [options]

Plays the VEL52 device programmer on a serial line: answers the programmer's
command lines (OT, OS, OR, OW, OZ, OL) for the chip in its socket.

The line:
  (none)            create a pseudo-terminal, print its device path (for example
                    /dev/pts/5) on a line of its own, and serve it until ended
                    by SIGTERM or Ctrl-C. Point the program at it with
                    VEL52_COM1=/dev/pts/5 (or VEL52_COM2).
  --fd N            serve the terminal already open as file descriptor N and end
                    when the other side hangs up. This is how the program starts
                    the simulator itself for VEL52_COM1=sim (it passes --fd 3).
  --tty PATH        open the terminal device PATH (raw 19200 8N1) and serve it.

The chip:
  --chip NAME       AT89C51 (default), AT89C52, AT89C1051, AT89C2051, AT89LV51
                    or AT89LV52
  --image FILE      preload the chip from a raw binary file (from address 0;
                    missing bytes stay FFh, extra bytes are ignored)
  --blank           start with a blank chip (every cell FFh; the default)
  --vpp 5|12        the programming voltage the signature reports (05h for 5 V,
                    FFh for 12 V); default 12 V, 5 V for the AT89LV parts
  --firmware TEXT   the identification reply (default IOVEL10); a
                    "--version TEXT" of older scripts means the same

The socket, while it runs:
  --control PATH    create a named pipe at PATH (mode 0600; refused when the
                    name exists) and take commands from it, one a line; the
                    pipe is removed at exit:
                      remove                    take the chip out
                      insert NAME               put a chip of type NAME in,
                                                holding the --image contents
                                                (else blank)
                      insert NAME blank         put a blank chip in
                      insert NAME image FILE    put in a chip holding FILE
                    for example: echo remove > PATH. Each command is logged as
                    "(control: COMMAND)", a refused one with the reason.
  An empty socket answers as a programmer with no chip reads one: its lines
  float high, so the signature is IS FF FF FF (no chip type has it), every
  byte read is FFh, a write of anything but FFh fails with I#06 at the first
  such address (its readback gives FFh), and erase and lock steps answer IO.

Timing:
  --fast            no pacing: replies go out at once (tests)
  --program-ms N    time to program one 64-byte block (default 15; 0 with --fast)
  --erase-ms N      time to erase the chip (default 20; 0 with --fast)
  Without --fast every character takes 10/19200 s on the line, both ways.

Record and faults (counts start at 1):
  --log FILE        one line per command: "COMMAND -> REPLY", "(silent)" for
                    a command left unanswered
  --silent-after N  answer the first N commands, then ignore every command
  --short-reply N   send only the first half of the reply to command N
  --drop-byte N     leave out the Nth byte sent (counting every reply byte)
  --flip-byte N     send the Nth byte with its lowest bit inverted
  --damage-reply N  send reply N with its middle character replaced by G (not a
                    hex digit); a read reply keeps its old sum
  --damage-reply-resum N      the same, with the read reply's sum recomputed
  --flood-after N   answer the first N commands, then send U without a line end,
                    without end
  --disconnect-after N        hang up once the reply to command N is sent
  --disconnect-after-bytes N  hang up after sending N bytes (mid-reply)
  --help            this text
  --version         the simulator's version

Replies: OT -> IOVEL10; OS -> IS + manufacturer + device + voltage byte;
OR -> IR + address + 64 data bytes + checksum (138 characters); OW, OZ, OL ->
IO...; errors I#cc: 00 unknown command, 01 bad data byte, 02 bad checksum,
03 write block of the wrong length, 04 voltage bit does not fit the chip,
05 block address out of range or order, 06 cell not blank (I#06aaaa),
07 lock step out of range. After lock step 1 the chip refuses writes; after
step 2 every byte reads as 00h; erasing clears the lock bits.
)USAGE";

// The division drops the fraction: 520,833 ns a character.
constexpr int64_t NsPerChar = 10'000'000'000LL / 19200; // 10 bits at 19200 baud
// Receive drops the characters beyond this but still passes on the shortened line. A full write
// command with its sum has 140 characters, well below the limit.
constexpr size_t LongestLine = 1024;

// A signal handler may set this type without a race. Run looks at it at the top of its loop.
volatile sig_atomic_t stopRequested = 0;
void OnSignal(int)
{
    stopRequested = 1;
}

// The monotonic clock does not jump when the system time is set, so due times stay valid.
int64_t Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// In the fault fields 0 means off: commands and bytes are counted from 1, so a count never equals
// it. The optional fields tell "not given" from a given 0, because their defaults depend on other
// options.
struct Options {
    std::optional<int> Fd;
    std::string Tty;
    std::string Chip = "AT89C51";
    std::string Image;
    std::optional<int> Vpp;
    std::string Version = "IOVEL10";
    bool Fast = false;
    std::optional<long> ProgramMs;
    std::optional<long> EraseMs;
    std::string Log;
    std::string Control;
    long SilentAfter = 0;
    long ShortReply = 0;
    long DropByte = 0;
    long FlipByte = 0;
    long DisconnectAfter = 0;
    long DamageReply = 0;
    long DamageReplyResum = 0;
    long FloodAfter = 0;
    long DisconnectAfterBytes = 0;
    bool ShowVersion = false;
};

bool ParseNumber(const char* text, long& value)
{
    // An empty text has to be refused here: strtol would return 0 with end at the terminating NUL,
    // which looks like a valid number.
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    // errno catches a value too large for long, and the test of *end refuses trailing characters,
    // so "15x" is no number.
    return errno == 0 && *end == '\0' && value >= 0;
}

// Returns false (with a message) for a bad command line.
bool ParseOptions(int argc, char** argv, Options& options, bool& help)
{
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Steps i past the value, so the loop does not take it for the next option; nullptr when
        // the command line ends here.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        // A missing value arrives as nullptr, which ParseNumber refuses, so both cases give the
        // same message.
        auto number = [&](long& target) {
            const char* text = value();
            if (!ParseNumber(text, target)) {
                std::fprintf(stderr, "vel52-sim: %s needs a number\n", option.c_str());
                return false;
            }
            return true;
        };
        long n = 0;
        // "--version TEXT" named the identification reply before --firmware did:
        // a value that is no option keeps that meaning.
        if (option == "--version" && (i + 1 >= argc || argv[i + 1][0] == '-')) {
            options.ShowVersion = true;
            continue;
        }
        // Renamed so that the branch for text values below serves both spellings.
        if (option == "--version")
            option = "--firmware";
        if (option == "--help" || option == "-h") {
            // Parsing goes on after this, so a bad option later in the line still ends with an
            // error instead of the help text.
            help = true;
        } else if (option == "--fd") {
            if (!number(n))
                return false;
            options.Fd = static_cast<int>(n);
        } else if (option == "--tty" || option == "--chip" || option == "--image" || option == "--firmware" ||
                   option == "--log" || option == "--control") {
            const char* text = value();
            if (!text) {
                std::fprintf(stderr, "vel52-sim: %s needs a value\n", option.c_str());
                return false;
            }
            if (option == "--tty")
                options.Tty = text;
            if (option == "--chip")
                options.Chip = text;
            if (option == "--image")
                options.Image = text;
            if (option == "--firmware")
                options.Version = text;
            if (option == "--log")
                options.Log = text;
            if (option == "--control")
                options.Control = text;
        } else if (option == "--blank") {
            // Cancels an --image given earlier; one given later counts again.
            options.Image.clear();
        } else if (option == "--fast") {
            options.Fast = true;
        } else if (option == "--vpp") {
            if (!number(n) || (n != 5 && n != 12)) {
                std::fprintf(stderr, "vel52-sim: --vpp takes 5 or 12\n");
                return false;
            }
            options.Vpp = static_cast<int>(n);
        } else if (option == "--program-ms") {
            if (!number(n))
                return false;
            options.ProgramMs = n;
        } else if (option == "--erase-ms") {
            if (!number(n))
                return false;
            options.EraseMs = n;
        } else if (option == "--silent-after") {
            if (!number(options.SilentAfter))
                return false;
        } else if (option == "--short-reply") {
            if (!number(options.ShortReply))
                return false;
        } else if (option == "--drop-byte") {
            if (!number(options.DropByte))
                return false;
        } else if (option == "--flip-byte") {
            if (!number(options.FlipByte))
                return false;
        } else if (option == "--damage-reply") {
            if (!number(options.DamageReply))
                return false;
        } else if (option == "--damage-reply-resum") {
            if (!number(options.DamageReplyResum))
                return false;
        } else if (option == "--flood-after") {
            if (!number(options.FloodAfter))
                return false;
        } else if (option == "--disconnect-after") {
            if (!number(options.DisconnectAfter))
                return false;
        } else if (option == "--disconnect-after-bytes") {
            if (!number(options.DisconnectAfterBytes))
                return false;
        } else {
            std::fprintf(stderr, "vel52-sim: unknown option %s (see --help)\n", option.c_str());
            return false;
        }
    }
    return true;
}

bool LoadImage(const std::string& path, std::vector<uint8_t>& memory)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // The size of memory is the limit, so bytes of a longer file stay unread and the chip keeps
    // its size.
    size_t n = std::fread(memory.data(), 1, memory.size(), file);
    (void)n; // a short image leaves the rest blank
    // Asked before fclose, after which the stream may no longer be used. It tells a read error
    // from a file that is merely short.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

void MakeRaw(int fd, bool setSpeed)
{
    termios tio{};
    // A descriptor that is no terminal fails here and is left as it is.
    if (tcgetattr(fd, &tio) != 0)
        return;
    // Raw mode turns off echo, line editing and the translation of CR and LF. With them on,
    // replies could come back as commands and line ends would change on the way.
    cfmakeraw(&tio);
    // CLOCAL ignores the modem control lines and CREAD enables the receiver; with CRTSCTS cleared
    // below, sending does not wait for a handshake line either.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    // One byte is enough to complete a read, with no timer, so input is not held back to fill a
    // buffer.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (setSpeed) {
        cfsetispeed(&tio, B19200);
        cfsetospeed(&tio, B19200);
    }
    tcsetattr(fd, TCSANOW, &tio);
}

// The line: reads command lines, answers them at the line's pace, injects the
// faults asked for.
class LineServer {
public:
    LineServer(int fd, const Options& options, ProgrammerSim& sim, FILE* log, ControlFifo* control, SimControl* socket)
        : fd_(fd), options_(options), sim_(sim), log_(log), control_(control), socket_(socket),
          charNs_(options.Fast ? 0 : NsPerChar)
    {
        // A time given on the command line wins over --fast: "--fast --program-ms 5" sends without
        // pacing but still takes 5,000,000 ns for a block.
        programNs_ = 1'000'000LL * options.ProgramMs.value_or(options.Fast ? 0 : 15);
        eraseNs_ = 1'000'000LL * options.EraseMs.value_or(options.Fast ? 0 : 20);
    }

    // Serves until the other side hangs up, a disconnect fault, or a signal.
    int Run()
    {
        // main keeps the signals blocked; ppoll puts this empty mask in place for the length of
        // its wait, and that is when they are delivered.
        sigset_t empty;
        sigemptyset(&empty);
        for (;;) {
            if (stopRequested)
                return 0;
            int64_t now = Now();
            // One command at a time: the next line waits until the last reply has been handed to
            // the terminal and its own characters have had time to arrive.
            if (outgoing_.empty() && unsent_.empty() && !lines_.empty() && now >= lines_.front().Ready) {
                Answer(lines_.front().Text, now);
                lines_.pop_front();
                // Starts over with a fresh time, since a command left unanswered queues nothing
                // and the next line may be ready already.
                continue;
            }
            // Refilled in portions and only while the reader keeps up, so the flood cannot grow
            // without bound: outgoing_ reaches at most 63 + 256 = 319 bytes.
            if (flooding_ && outgoing_.size() < 64 && unsent_.size() < 4096)
                outgoing_.insert(outgoing_.end(), 256, 'U');
            if (!outgoing_.empty() && now >= nextByteDue_)
                QueueDueBytes(now);
            if (!unsent_.empty() && !Flush())
                return 0;
            // Tested after Flush, so the bytes sent before the cut have been offered to the
            // terminal.
            if (hangUpNow_)
                return 0;
            // The softer disconnect waits for both queues, so the reply goes out whole first.
            if (outgoing_.empty() && unsent_.empty() && disconnectPending_)
                return 0;

            // -1 stands for no timeout. Otherwise the next event is the next byte due or, with
            // nothing left to send, the moment the next line is complete. While unsent_ holds
            // bytes, a waiting line sets no time, because room on the terminal wakes the loop.
            int64_t wake = -1;
            if (!outgoing_.empty())
                wake = nextByteDue_;
            else if (!lines_.empty() && unsent_.empty())
                wake = lines_.front().Ready;
            if (flooding_ && unsent_.empty())
                wake = now; // more of the flood; a full line waits for room below
            timespec timeout{};
            timespec* timeoutPointer = nullptr;
            if (wake >= 0) {
                // A time already past becomes 0, since ppoll refuses a negative timeout.
                int64_t wait = wake > now ? wake - now : 0;
                // ppoll wants seconds and the remainder apart: 2,500,000,000 ns become 2 s and
                // 500,000,000 ns.
                timeout.tv_sec = static_cast<time_t>(wait / 1'000'000'000LL);
                timeout.tv_nsec = static_cast<long>(wait % 1'000'000'000LL);
                timeoutPointer = &timeout;
            }
            // POLLOUT is asked for only while bytes are left over; a terminal with room would
            // otherwise end the wait at once and the loop would spin. Without a control pipe the
            // second descriptor is -1, which ppoll passes over.
            pollfd fds[2] = {{fd_, static_cast<short>(POLLIN | (unsent_.empty() ? 0 : POLLOUT)), 0},
                             {control_ ? control_->Fd() : -1, POLLIN, 0}};
            int rc = ppoll(fds, 2, timeoutPointer, &empty);
            if (rc < 0) {
                // A signal ended the wait; the top of the loop sees stopRequested.
                if (errno == EINTR)
                    continue;
                return 1;
            }
            // The socket changes before the line's next command is taken in, so a
            // command sent after a control line finds the socket as it asked.
            if (rc > 0 && (fds[1].revents & POLLIN))
                TakeControlLines();
            const pollfd& pfd = fds[0];
            // Input is tested before the hang-up, because both can be reported together and the
            // last bytes are still to be read.
            if (rc > 0 && (pfd.revents & POLLIN)) {
                if (!Receive())
                    return 0;
            } else if (rc > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                return 0; // the program closed the line
            }
        }
    }

private:
    struct Line {
        std::string Text;
        int64_t Ready; // when its last character has arrived at the line's pace
    };

    bool Receive()
    {
        uint8_t chunk[512];
        ssize_t n = ::read(fd_, chunk, sizeof chunk);
        // Nothing to read just now, or an interrupted call, keeps the line open; other errors
        // count as its end.
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        if (n == 0)
            return false;
        int64_t now = Now();
        for (ssize_t i = 0; i < n; ++i) {
            // Bytes read in one go are spaced as on a real line: three read at time T are complete
            // one, two and three character times later. After a pause the count starts from now
            // again.
            rxFree_ = std::max(rxFree_, now) + charNs_;
            uint8_t c = chunk[i];
            if (c == '\r' || c == '\n') {
                // The firmware answers once the whole line end is in: a CR is
                // followed by its LF one character later.
                if (!partial_.empty())
                    lines_.push_back({partial_, rxFree_ + (c == '\r' ? charNs_ : 0)});
                // The LF of a CR LF pair finds partial_ empty and makes no second command. For
                // "OT00A3" with CR LF, the CR is character 7 and adds one more, so the line is
                // ready after 8 character times, 4,166,664 ns.
                partial_.clear();
            } else if (partial_.size() < LongestLine) {
                partial_.push_back(static_cast<char>(c));
            }
        }
        return true;
    }

    void Answer(const std::string& line, int64_t now)
    {
        // Counted before the faults are looked up, malformed lines included. With --silent-after 2
        // the third command is the first one ignored.
        ++commands_;
        if (options_.SilentAfter > 0 && commands_ > options_.SilentAfter) {
            Log(line, "(silent)");
            // Returns before the model sees the line, so an ignored write or erase leaves the chip
            // unchanged. The flood below does the same.
            return;
        }
        if (options_.FloodAfter > 0 && commands_ > options_.FloodAfter) {
            Log(line, "(flood)");
            // Set only when the flood begins; a later command must not push back the bytes already
            // scheduled.
            if (!flooding_)
                nextByteDue_ = now + charNs_;
            flooding_ = true;
            return;
        }
        // The chip changes here, at once; the programming or erase time only delays the reply.
        std::string reply = sim_.HandleLine(line);
        // A read reply of 138 characters shrinks to 69. The CR LF is added afterwards, so the
        // short reply still ends as a line.
        if (commands_ == options_.ShortReply)
            reply = reply.substr(0, reply.size() / 2);
        if (commands_ == options_.DamageReply || commands_ == options_.DamageReplyResum)
            Damage(reply, commands_ == options_.DamageReplyResum);
        // The log shows the reply as shortened or damaged here, but not the byte faults, which
        // come later in QueueDueBytes.
        Log(line, reply);
        // Chosen by the first two letters alone, so a refused write takes the programming time as
        // well.
        int64_t work = ProgrammerSim::IsWrite(line) ? programNs_ : ProgrammerSim::IsErase(line) ? eraseNs_ : 0;
        for (char c : reply + "\r\n")
            outgoing_.push_back(static_cast<uint8_t>(c));
        // A byte reaches the other end one character time after it starts.
        nextByteDue_ = now + work + charNs_;
        if (commands_ == options_.DisconnectAfter)
            disconnectPending_ = true;
    }

    // The middle character becomes G, which is no hex digit; a read reply's sum
    // (its last four characters) stays as it was or is made to fit again.
    static void Damage(std::string& reply, bool resum)
    {
        if (reply.empty())
            return;
        // In a read reply of 138 characters this is position 69, inside the data at positions 6 to
        // 133. "IO" becomes "IG".
        reply[reply.size() / 2] = 'G';
        // Two letters, 4 address digits, 128 data digits and 4 sum digits. Without its sum the
        // reply has 134 characters, the part summed again below.
        constexpr size_t ReadReplyLength = 138;
        if (resum && reply.size() == ReadReplyLength)
            reply.replace(134, 4, ProgrammerSim::Checksum(reply.substr(0, 134)));
    }

    // Moves the bytes whose time has come to the write buffer, with the faults.
    void QueueDueBytes(int64_t now)
    {
        // Takes every byte that is due, so a late wake-up catches up in one pass. With --fast a
        // character takes no time and the whole queue goes at once.
        while (!outgoing_.empty() && now >= nextByteDue_) {
            uint8_t byte = outgoing_.front();
            outgoing_.pop_front();
            // Counted on from the previous due time, not from now, so late wake-ups do not add up
            // and slow the line.
            nextByteDue_ += charNs_;
            // Counts a byte before the faults apply: a dropped byte keeps its number and its time
            // on the line, and the CR LF of a reply count too.
            ++bytesSent_;
            // The digit 0 (30h) arrives as 1 (31h), for example.
            if (bytesSent_ == options_.FlipByte)
                byte ^= 0x01;
            if (bytesSent_ != options_.DropByte)
                unsent_.push_back(static_cast<char>(byte));
            if (options_.DisconnectAfterBytes > 0 && bytesSent_ >= options_.DisconnectAfterBytes) {
                // The rest of the reply is discarded; hangUpNow_ makes Run leave after its next
                // Flush.
                outgoing_.clear();
                hangUpNow_ = true;
                if (log_)
                    std::fprintf(log_, "(disconnect after %ld bytes)\n", bytesSent_);
                break;
            }
        }
    }

    // False when the line is gone.
    bool Flush()
    {
        while (!unsent_.empty()) {
            ssize_t n = ::write(fd_, unsent_.data(), unsent_.size());
            if (n > 0) {
                // The terminal may take only part of the bytes; the rest stays in order for the
                // next round.
                unsent_.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // No room is not a failure: unsent_ keeps its bytes and Run asks ppoll for POLLOUT.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            return false;
        }
        return true;
    }

    void TakeControlLines()
    {
        // Reached only when ppoll reported input on the pipe, so control_ is set.
        for (const std::string& line : control_->ReadLines()) {
            // Takes effect at once, also for command lines that still wait in lines_; a reply
            // already queued stays as it is.
            std::string refused = socket_->Apply(line);
            if (log_)
                std::fprintf(log_, "(control: %s%s%s)\n", line.c_str(), refused.empty() ? "" : ": ", refused.c_str());
            if (!refused.empty())
                std::fprintf(stderr, "vel52-sim: control: %s\n", refused.c_str());
        }
    }

    void Log(const std::string& command, const std::string& reply)
    {
        if (log_)
            std::fprintf(log_, "%s -> %s\n", command.c_str(), reply.c_str());
    }

    // Not closed by this class; main closes it after Run returns.
    int fd_;
    const Options& options_;
    ProgrammerSim& sim_;
    // Null without --log, so each use tests it first.
    FILE* log_;
    ControlFifo* control_;
    SimControl* socket_;
    int64_t charNs_;
    int64_t programNs_ = 0;
    int64_t eraseNs_ = 0;
    std::string partial_;
    std::deque<Line> lines_;
    // Reply bytes whose time has not come yet, still without byte faults.
    std::deque<uint8_t> outgoing_;
    // Bytes past the pacing and the faults, waiting for the terminal to take them.
    std::string unsent_;
    // When the simulated receiver has taken in the last character so far.
    int64_t rxFree_ = 0;
    int64_t nextByteDue_ = 0;
    long commands_ = 0;
    long bytesSent_ = 0;
    bool disconnectPending_ = false;
    bool hangUpNow_ = false;
    bool flooding_ = false;
};

// A pseudo-terminal of our own: the master is served, the slave's path printed.
// We keep the slave open too, so that a program closing its side does not leave
// the master reporting a hang-up until the next program opens it.
bool OpenOwnPty(int& master, int& slave)
{
    // O_NOCTTY keeps the new terminal from becoming this process's controlling terminal, whose
    // Ctrl-C and hang-up would then reach it.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // The slave can be opened only after grantpt and unlockpt, so both come before its name is
    // used.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return false;
    MakeRaw(master, false);
    const char* name = ptsname(master);
    if (!name)
        return false;
    slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0)
        return false;
    MakeRaw(slave, true);
    // Printed last, when the slave is open and raw, so a program that reads the path finds the
    // line ready.
    std::printf("%s\n", name);
    // Output into a pipe is buffered in blocks; without the flush a script waiting for the path
    // would not see it.
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    // Exit code 2 stands for a bad option or a failed set-up; 1 is left for a failed wait in Run.
    if (!ParseOptions(argc, argv, options, help))
        return 2;
    if (help) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (options.ShowVersion) {
        std::printf("vel52-sim %s\n", ProgramVersion());
        return 0;
    }
    const SimChipType* chip = FindSimChip(options.Chip);
    if (!chip) {
        std::fprintf(stderr, "vel52-sim: unknown chip %s\n", options.Chip.c_str());
        return 2;
    }
    ProgrammerSim sim(*chip);
    sim.SetVersion(options.Version);
    // Replaces the chip's own voltage byte, and with it the voltage that writes, erases and lock
    // steps must ask for.
    if (options.Vpp)
        sim.SetVoltageByte(*options.Vpp == 5 ? 0x05 : 0xFF);
    // Loads straight into the model's cells, which already have the chip's size. It has to come
    // before SimControl is built below, which takes these cells as the contents for a plain
    // insert.
    if (!options.Image.empty() && !LoadImage(options.Image, sim.Memory())) {
        std::fprintf(stderr, "vel52-sim: cannot read %s: %s\n", options.Image.c_str(), std::strerror(errno));
        return 2;
    }

    FILE* log = nullptr;
    if (!options.Log.empty()) {
        log = std::fopen(options.Log.c_str(), "w");
        if (!log) {
            std::fprintf(stderr, "vel52-sim: cannot write %s: %s\n", options.Log.c_str(), std::strerror(errno));
            return 2;
        }
        // Line buffering puts each entry into the file as it is finished, so the log can be
        // followed while the simulator runs.
        setvbuf(log, nullptr, _IOLBF, 0);
    }

    // Signals are taken only while waiting (ppoll), so none is lost between a
    // check and the wait.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGHUP);
    // Blocked before the handlers are installed and before the line opens, so a signal arriving
    // during set-up stays pending until the first ppoll.
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // Writing to a line whose other end is gone then returns an error, which Flush reports,
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    // The pipe exists before the line's path is printed: whoever waits for that
    // line may write to it at once.
    SimControl socket(sim, sim.Memory());
    ControlFifo control;
    if (!options.Control.empty()) {
        std::string error;
        if (!control.Create(options.Control, error)) {
            std::fprintf(stderr, "vel52-sim: %s\n", error.c_str());
            return 2;
        }
    }
    int fd = -1;
    int keptSlave = -1;
    // With both given, --fd wins over --tty; with neither, a pseudo-terminal is created.
    if (options.Fd) {
        fd = *options.Fd;
        MakeRaw(fd, false);
    } else if (!options.Tty.empty()) {
        fd = ::open(options.Tty.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) {
            std::fprintf(stderr, "vel52-sim: cannot open %s: %s\n", options.Tty.c_str(), std::strerror(errno));
            return 2;
        }
        MakeRaw(fd, true);
    } else if (!OpenOwnPty(fd, keptSlave)) {
        std::fprintf(stderr, "vel52-sim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
        return 2;
    }
    // Receive and Flush rely on EAGAIN instead of blocking, which would stop the pacing. The
    // present flags are read first so that the others are kept.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);

    LineServer server(fd, options, sim, log, options.Control.empty() ? nullptr : &control, &socket);
    int result = server.Run();
    ::close(fd);
    // Held open until serving has ended; it is -1 unless the pseudo-terminal is our own.
    if (keptSlave >= 0)
        ::close(keptSlave);
    if (log)
        std::fclose(log);
    return result;
}
