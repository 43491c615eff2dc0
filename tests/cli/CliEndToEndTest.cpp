// vel52-cli end to end: every operation and every exit code, against the
// programmer simulator on a pseudo-terminal.
#include "tests/cli/CliFixture.h"

#include "buffer/HexFile.h"
#include "cli/ImageChecksum.h"
#include "config/Config.h"
#include "link/Protocol.h"
#include "tests/cli/DrippingPeer.h"
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <atomic>
#include <poll.h>
#include <sys/file.h>

namespace {
namespace VEL52_UNIT { // the file's own names (tests/CMakeLists.txt)

namespace {

using CliEndToEnd = CliTest;

// FFh is what an erased cell reads as in these tests, so this string stands both for a chip with
// nothing programmed and for the part of a chip that an image leaves alone.
std::string Blank(size_t size)
{
    return std::string(size, '\xFF');
}

// The percent lines of a log, in order.
std::vector<std::string> PercentLines(const std::string& err)
{
    // Only the last character decides, so messages such as "Processor erased." drop out. The empty
    // check has to come first, because calling back() on an empty line is undefined.
    std::vector<std::string> lines;
    for (const std::string& line : CliTest::Lines(err))
        if (!line.empty() && line.back() == '%')
            lines.push_back(line);
    return lines;
}

// The lines of one complete pass over the chip. A run with several passes shows the whole list
// once for each of them, in order.
const std::vector<std::string> Decades = {"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"};

// The checksum text of an image on a 4 KB chip.
std::string SumText(const std::string& image)
{
    // The chip size goes in beside the bytes, so an image shorter than the chip is summed as 4096
    // bytes with a blank tail. That is why the sum of a 3000-byte file can be compared with the
    // sum of the chip read back.
    return ImageChecksum::Of({reinterpret_cast<const uint8_t*>(image.data()), image.size()}, 4096).Text();
}

} // namespace

// The programmer's version and the signature are asked for on every path here, whether -i is given
// or no operation at all. The second argument list also has the chip name in lower case, while the
// output keeps the upper-case spelling.
TEST_F(CliEndToEnd, IdentifyShowsTheProgrammersVersionAndTheChipsSignature)
{
    simArgs = "--vpp 5";
    // The first element names its type so that the compiler can deduce the list's element type;
    // the bare braces after it are then converted to the same vector type.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-c", "AT89C2051", "-P", "sim", "-i"}, {"-c", "at89c2051", "-P", "sim"}}) {
        CliRun run = Run(arguments);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, "Programmer: IOVEL10\nSignature:  1E 21 05 (AT89C2051, programmed at 5 V)\n");
        EXPECT_EQ(run.Err, "");
        // The first signature request carries the voltage bit of no identification yet.
        EXPECT_EQ(Commands(), (std::vector<std::string>{FrameCommand("OT"), FrameCommand("OS02")}));
    }
}

// The full write path in one run: erase, program, verify, then a separate read into back.bin. The
// command log proves the order and the extent, and the saved file proves the content.
TEST_F(CliEndToEnd, WriteErasesProgramsAndVerifiesWithPercentLines)
{
    // 3000 bytes are 46 full blocks of 64 and a rest of 56 bytes, so 47 blocks hold data. The last
    // of them is filled up with 8 blank bytes, and the 17 blocks after it are blank throughout.
    WriteFile("prog.bin", Pattern(3000));
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-w", "prog.bin", "-r", "back.bin"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Erase first, then 64 blocks programmed, 64 compared, 64 read.
    std::vector<std::string> commands = Commands();
    // Both searches run over the one local copy of the log. Iterators from two separate Commands()
    // calls would belong to different vectors and could not be compared.
    auto firstWrite =
        std::find_if(commands.begin(), commands.end(), [](const auto& c) { return c.rfind("OW", 0) == 0; });
    auto erase = std::find(commands.begin(), commands.end(), FrameCommand("OZ03"));
    ASSERT_NE(erase, commands.end());
    EXPECT_LT(erase, firstWrite);
    EXPECT_EQ(CountCommands("OW03"), 47) << "the blank tail after 3000 bytes is left out";
    // 4096 / 64 = 64 blocks for each pass over the chip, once for the verify and once for -r.
    // Unlike the programming, these passes do not leave out the blank tail.
    EXPECT_EQ(CountCommands("OR03"), 128) << "the verify and the read cover the whole chip";
    EXPECT_EQ(ReadFile(Path("back.bin")), Pattern(3000) + Blank(4096 - 3000)) << "the whole chip is read";
    EXPECT_TRUE(Contains(run.Err, "Processor erased.\n"));
    EXPECT_TRUE(Contains(run.Err, "Processor and buffer\nare the same contents.\n"));
    // Three passes report progress: programming, verifying and reading. Together they give 30
    // lines, and the exact comparison also shows that the erase adds no percent line.
    std::vector<std::string> expected;
    for (int step = 0; step < 3; ++step)
        expected.insert(expected.end(), Decades.begin(), Decades.end());
    EXPECT_EQ(PercentLines(run.Err), expected);
    // One sum is expected twice: for the file, whose missing 1096 bytes count as blank, and for
    // the chip as read back.
    std::string sum = SumText(Pattern(3000));
    EXPECT_EQ(run.Out,
              "Checksum:   " + sum + " (prog.bin, 4096 bytes)\nChecksum:   " + sum + " (the chip, 4096 bytes)\n");
    EXPECT_FALSE(Exists("VEL52.CFG")) << "the configuration is only read";
    EXPECT_FALSE(Exists("COMP.TMP")) << "the comparison runs in a directory of its own";
    // is_empty throws when the directory does not exist, so this line also needs tmp itself to
    // survive the run; only what the run made inside it has to go.
    EXPECT_TRUE(std::filesystem::is_empty(Path("tmp"))) << "and that directory is gone";
}

// The exact comparison matters: -q takes away the percent lines but must keep the results of the
// erase and of the verify. The 1024 bytes fill the AT89C1051 completely.
TEST_F(CliEndToEnd, QuietShowsNoProgress)
{
    WriteFile("prog.bin", Pattern(1024));
    CliRun run = Run({"-c", "AT89C1051", "-P", "sim", "-q", "-w", "prog.bin"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "Processor erased.\nProcessor and buffer\nare the same contents.\n");
}

TEST_F(CliEndToEnd, WritesAnIntelHexFileMadeBySrecCat)
{
    // The tool belongs to the machine and not to the tests, so its absence skips this case and
    // does not fail it.
    if (!HaveSrecCat())
        GTEST_SKIP() << "srec_cat is not installed";
    // Loaded at 0100h, the 5000 bytes take 0100h to 1487h. On the 8192-byte AT89C52 that leaves
    // 256 blank bytes in front and 2936 behind, which is the sum the last check builds.
    std::string code = Pattern(5000, 7);
    WriteFile("main.bin", code);
    // sdcc-like: 32-byte records, LF line ends, the data at 0100h.
    using testsupport::ChildStream;
    // The conversion runs inside the test's directory, so the bare file names resolve there. It
    // has to succeed before vel52-cli starts, or the test would be judging a missing main.ihx.
    ASSERT_EQ(testsupport::RunToEnd(
                  {"srec_cat", "main.bin", "-binary", "-offset", "0x100", "-o", "main.ihx", "-intel",
                   "-address-length=2", "-output_block_size=32"},
                  testsupport::ChildOptions().Directory(dir).Out(ChildStream::Null()).Err(ChildStream::Null())),
              0);
    CliRun run = Run({"-c", "AT89C52", "-P", "sim", "-w", "main.ihx", "-r", "back.bin"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile(Path("back.bin")), Blank(0x100) + code + Blank(8192 - 0x100 - code.size()));
}

TEST_F(CliEndToEnd, ReadSavesTheWholeChipAsTheProgramSavesIt)
{
    // The simulator starts with this content in its chip, so whatever the read saves can be
    // compared byte for byte with a known image.
    std::string chip = Pattern(2048, 3);
    WriteFile("chip.bin", chip);
    simArgs = "--chip AT89C2051 --image " + Path("chip.bin");
    CliRun run = Run({"-c", "AT89C2051", "-P", "sim", "-r", "out.hex"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // HexText takes its bytes from a whole buffer, so the chip's 2048 bytes are laid over a blank
    // one. Its last argument is the last address and not a length: 0 to 2047 is the whole
    // AT89C2051.
    BufferImage image;
    image.fill(0xFF);
    std::copy(chip.begin(), chip.end(), image.begin());
    EXPECT_EQ(ReadFile(Path("out.hex")), HexText(image, 0, 2047));
    // 2048 / 64 = 32 blocks, each requested exactly once.
    EXPECT_EQ(CountCommands("OR02"), 32);
    EXPECT_EQ(Commands().back(), "OT00A3") << "the closing exchange";

    // The same chip saved as plain binary. The extension .dat does not tell a format, so -f gives
    // it; in the run before, the name out.hex was enough.
    run = Run({"-c", "AT89C2051", "-P", "sim", "-r", "out.dat", "-f", "bin"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadFile(Path("out.dat")), chip);
}

// The two differences lie in the first block and on the very last byte of the chip, so a
// comparison that stopped at the first hit or one byte early would be noticed.
TEST_F(CliEndToEnd, VerifyListsEveryDifferenceAndEndsWithFive)
{
    std::string chip = Pattern(4096);
    WriteFile("chip.bin", chip);
    std::string file = chip;
    // XOR with a non-zero value always changes the byte, whatever the pattern holds there: FFh
    // turns over all eight bits, 01h only the lowest. The cast is needed because the result of ^
    // is an int.
    file[0x0010] = static_cast<char>(file[0x0010] ^ 0xFF);
    file[0x0FFF] = static_cast<char>(file[0x0FFF] ^ 0x01);
    WriteFile("prog.bin", file);
    simArgs = "--image " + Path("chip.bin");
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-v", "prog.bin"});
    EXPECT_EQ(run.Status, 5) << run.Err;
    // Plain char may be signed, so the shift can bring in sign bits; the masks remove them. For
    // E5h, held as -27, the shift gives -2 and the mask leaves Eh, and the low half gives 5h.
    auto hex = [](char c) {
        const char* digits = "0123456789ABCDEF";
        return std::string{digits[(c >> 4) & 0xF], digits[c & 0xF]};
    };
    // The table belongs to standard output and the summary with the count to standard error. The
    // BUFFER column carries the file's byte and the µC column the chip's, so swapped columns would
    // fail here.
    EXPECT_EQ(run.Out, "Checksum:   " + SumText(file) +
                           " (prog.bin, 4096 bytes)\n"
                           "ADDRESS : BUFFER :   µC :\n"
                           "─────────────────────────\n"
                           "0010      " +
                           hex(file[0x10]) + "        " + hex(chip[0x10]) +
                           "\n"
                           "0FFF      " +
                           hex(file[0xFFF]) + "        " + hex(chip[0xFFF]) + "\n");
    EXPECT_TRUE(Contains(run.Err, "Error: the chip differs from prog.bin in 2 bytes")) << run.Err;
    EXPECT_FALSE(Exists("COMP.TMP"));
    EXPECT_TRUE(std::filesystem::is_empty(Path("tmp")));

    // simArgs still loads chip.bin into the simulator, so this verify compares the chip with its
    // own image and has to end with 0 and without a table.
    run = Run({"-c", "AT89C51", "-P", "sim", "-v", "chip.bin"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // The figures of zlib's crc32 and a plain byte sum over the 4 KB.
    EXPECT_EQ(run.Out, "Checksum:   CRC-32 B79A24E1, sum F800 (chip.bin, 4096 bytes)\n");
}

TEST_F(CliEndToEnd, BlankCheckNamesTheFirstByteThatIsNotBlank)
{
    std::string chip = Blank(4096);
    // 0041h is byte 65 and lies in the second 64-byte block, 0040h to 007Fh. The check therefore
    // ends after two reads, and the second programmed byte at 0200h is never reached.
    chip[0x41] = 0x3C;
    chip[0x200] = 0x00;
    WriteFile("chip.bin", chip);
    simArgs = "--image " + Path("chip.bin");
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-b"});
    EXPECT_EQ(run.Status, 5) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Processor not blank.\nFound byte 3C at address 0041\n")) << run.Err;
    EXPECT_EQ(CountCommands("OR"), 2) << "blocks after the first non-blank byte are not read";

    // Without --image the simulator's chip is blank, which gives the passing half of the check.
    simArgs.clear();
    run = Run({"-c", "AT89C51", "-P", "sim", "-b"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Processor is blank.\n"));
}

TEST_F(CliEndToEnd, EraseLeavesABlankChipAndAWriteAfterItDoesNotEraseAgain)
{
    WriteFile("chip.bin", Pattern(4096));
    WriteFile("prog.bin", Pattern(100, 9));
    simArgs = "--image " + Path("chip.bin");
    // The options are deliberately out of order. -w erases by itself when it stands alone, so with
    // -e in the same run there must still be exactly one OZ.
    CliRun run = Run({"-w", "prog.bin", "-b", "-c", "AT89C51", "-e", "-P", "sim"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(CountCommands("OZ"), 1);
    // The fixed order: erase, blank check, write, whatever the order given.
    std::vector<std::string> commands = Commands();
    auto erase = std::find(commands.begin(), commands.end(), FrameCommand("OZ03"));
    // The first read in the log is the blank check's. The verify after the write reads as well,
    // but later, so this finds the blank check only because it runs between the erase and the
    // write.
    auto firstRead =
        std::find_if(commands.begin(), commands.end(), [](const auto& c) { return c.rfind("OR", 0) == 0; });
    auto firstWrite =
        std::find_if(commands.begin(), commands.end(), [](const auto& c) { return c.rfind("OW", 0) == 0; });
    EXPECT_LT(erase, firstRead);
    EXPECT_LT(firstRead, firstWrite);
    EXPECT_TRUE(Contains(run.Err, "Processor erased.\n"));
    EXPECT_TRUE(Contains(run.Err, "Processor is blank.\n"));
}

// A write brings its own verify, and that verify is what allows -l in the same run. The lock steps
// have to come after it, as the very end of the log shows.
TEST_F(CliEndToEnd, LockAfterAVerifySendsItsSteps)
{
    WriteFile("prog.bin", Pattern(2048));
    simArgs = "--chip AT89C2051";
    CliRun run = Run({"-c", "AT89C2051", "-P", "sim", "-w", "prog.bin", "-l", "all"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::vector<std::string> commands = Commands();
    // The next check indexes from the end; with fewer than two commands size() - 2 would wrap
    // around to a huge index.
    ASSERT_GE(commands.size(), 2u);
    // The 1051/2051 group has two lock bits: "all" is both, sent last.
    EXPECT_EQ(commands[commands.size() - 2], FrameCommand("OL0201"));
    EXPECT_EQ(commands.back(), FrameCommand("OL0202"));
    EXPECT_TRUE(Contains(run.Err, "Lock bits set.\n"));

    // The same request on an AT89C51: its group, 03, has three lock steps, so "all" sends 01, 02
    // and 03 in rising order. The image is written anew because this chip holds 4096 bytes.
    simArgs.clear();
    WriteFile("prog.bin", Pattern(4096));
    run = Run({"-c", "AT89C51", "-P", "sim", "-w", "prog.bin", "-l", "all"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    commands = Commands();
    EXPECT_EQ(std::vector<std::string>(commands.end() - 3, commands.end()),
              (std::vector<std::string>{FrameCommand("OL0301"), FrameCommand("OL0302"), FrameCommand("OL0303")}));
}

// An erase alone verifies nothing, so the combination is refused as a usage error with exit code
// 1. The simulator writes its log at logPath, so a missing file there proves that it never ran,
// and with it that the -e was not carried out.
TEST_F(CliEndToEnd, LockWithoutAVerifyIsRefusedBeforeTheProgrammerIsAsked)
{
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-e", "-l", "1"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(Contains(run.Err, "--lock is refused unless the chip is verified")) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(logPath)) << "the simulator was not even started";
}

// Asking for a verify is not enough to lock: it has to pass. The two images differ, so the run
// ends with 5 and no OL command may appear in the log.
TEST_F(CliEndToEnd, NoLockStepAfterAVerifyThatFoundDifferences)
{
    WriteFile("chip.bin", Pattern(4096));
    WriteFile("other.bin", Pattern(4096, 2));
    simArgs = "--image " + Path("chip.bin");
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-v", "other.bin", "-l", "1"});
    EXPECT_EQ(run.Status, 5) << run.Err;
    EXPECT_EQ(CountCommands("OL"), 0);
}

TEST_F(CliEndToEnd, ASignatureOtherThanTheChipNamedStopsUnlessYes)
{
    simArgs = "--chip AT89LV51"; // the same size, another device code
    // The question "Continue anyway ?" is answered No by the program itself, so a run without -y
    // cannot hang waiting for input. The refusal comes before the first block is read and before
    // out.bin is created.
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-r", "out.bin"});
    EXPECT_EQ(run.Status, 4) << run.Err;
    EXPECT_TRUE(Contains(run.Err,
                         "The chip's signature is 1E 61 05 (AT89LV51, programmed at 5 V); the AT89C51's is 1E 51.\n"
                         "Cannot verify processor type.\nContinue anyway ? No (--yes goes on anyway)\n"))
        << run.Err;
    EXPECT_EQ(CountCommands("OR"), 0);
    EXPECT_FALSE(Exists("out.bin"));

    // -y turns the same mismatch into a message and the read goes ahead. The simulator got no
    // image, so the file is 4096 blank bytes.
    run = Run({"-c", "AT89C51", "-P", "sim", "-y", "-r", "out.bin"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Continue anyway ? Yes (--yes)\n")) << run.Err;
    EXPECT_EQ(ReadFile(Path("out.bin")), Blank(4096));
}

// The version is compared before the signature is asked for, so -i has nothing to print and
// standard output stays empty. The whole of standard error is compared, including the line that
// names both versions.
TEST_F(CliEndToEnd, AWrongProgrammerVersionEndsWithFour)
{
    simArgs = "--firmware IOVEL12";
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-i"});
    EXPECT_EQ(run.Status, 4) << run.Err;
    EXPECT_EQ(run.Err, "The programmer answered \"IOVEL12\"; this program speaks with the firmware that answers "
                       "\"IOVEL10\".\nError: Wrong software version in\n       programmer.\n");
    EXPECT_EQ(run.Out, "");
}

TEST_F(CliEndToEnd, ASilentProgrammerEndsWithThreeWithoutWaitingForAnAnswer)
{
    // One reply is let through, so the run gets past the version check and fails on the signature.
    // The erase must not go out to a programmer that has stopped answering.
    simArgs = "--silent-after 1"; // the version answered, the signature not
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-e"});
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_TRUE(
        Contains(run.Err, "Error: No communication.\n       Try again ? No (no answer on the programmer simulator)\n"))
        << run.Err;
    EXPECT_TRUE(Contains(run.Err,
                         "check that the programmer is powered, that its cable is plugged in at both ends, and "
                         "that this is its port (vel52-cli --list-ports"))
        << run.Err;
    EXPECT_EQ(CountCommands("OS"), 1) << "asked once, refused at once";
    EXPECT_EQ(CountCommands("OZ"), 0);
}

// Four reasons why a port cannot be used: no such device, a file that is no terminal, a port held
// by another program, and a simulator that is not there. Each ends with exit code 3 and its own
// message.
TEST_F(CliEndToEnd, APortThatCannotBeOpenedSaysWhy)
{
    CliRun run = Run({"-c", "AT89C51", "-P", Path("ttyNOPE"), "-i"});
    EXPECT_EQ(run.Status, 3);
    EXPECT_TRUE(Contains(run.Err, "Error: cannot open " + Path("ttyNOPE") + ": no such device")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "--list-ports"));

    WriteFile("plain", "not a terminal");
    run = Run({"-c", "AT89C51", "-P", Path("plain"), "-i"});
    EXPECT_EQ(run.Status, 3);
    EXPECT_TRUE(Contains(run.Err, "not a serial device")) << run.Err;

    // A terminal another program holds: a pseudo-terminal locked as a serial
    // program locks its port.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a pointer into storage that a later call may overwrite, so the name is
    // copied into a string at once.
    std::string slave = ::ptsname(master);
    int held = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file description. vel52-cli opens the device for itself and
    // so meets this lock as a foreign one, but only as long as held stays open; that is why both
    // descriptors are closed after the run and not before.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    run = Run({"-c", "AT89C51", "-P", slave, "-i"});
    ::close(held);
    ::close(master);
    EXPECT_EQ(run.Status, 3);
    EXPECT_TRUE(Contains(run.Err, "Error: cannot open " + slave + ": device busy (used by another program)"))
        << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Another program is using the port")) << run.Err;

    // VEL52_SIM names the simulator's program file. With a path that does not exist, -P sim has
    // nothing to start, and that counts as a port that cannot be opened.
    env["VEL52_SIM"] = Path("no-simulator");
    run = Run({"-c", "AT89C51", "-P", "sim"});
    EXPECT_EQ(run.Status, 3);
    EXPECT_TRUE(Contains(run.Err, "programmer simulator not found")) << run.Err;
}

TEST_F(CliEndToEnd, AProgrammerErrorEndsWithSix)
{
    WriteFile("chip.bin", Pattern(4096));
    WriteFile("prog.bin", Pattern(4096, 5));
    simArgs = "--image " + Path("chip.bin");
    // --no-erase leaves the old content in the chip, so the programmer itself refuses the very
    // first block. This differs from a line failure: the programmer answered, so the exit code is
    // 6 and the closing exchange still takes place.
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-w", "prog.bin", "--no-erase"});
    EXPECT_EQ(run.Status, 6) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "Error: Programmer :\n       Cannot write at 0000.\n       (Processor not blank)\n"))
        << run.Err;
    EXPECT_EQ(CountCommands("OZ"), 0);
    EXPECT_EQ(Commands().back(), "OT00A3") << "the closing exchange";
}

TEST_F(CliEndToEnd, FilesAreCheckedBeforeTheProgrammerIsAsked)
{
    // The record's bytes add up to 0Eh (04 + 01 + 02 + 03 + 04), so the right checksum is 100h -
    // 0Eh = F2h; F3 is one too many.
    WriteFile("bad.hex", ":0400000001020304F3\r\n:00000001FF\r\n");
    // The checksum is right here, so the lower-case digits are the only thing left to object to.
    WriteFile("lower.hex", ":0400000001020304f2\r\n:00000001FF\r\n");
    WriteFile("big.bin", Pattern(3000));
    WriteFile("padded.bin", Pattern(2048) + Blank(30000));
    // The first record fits the chip and only the second, one byte at 9000h, lies beyond it. The
    // message has to name that address and not the end of the chip.
    WriteFile("far.hex", ":0400000001020304F2\r\n:01900000AAC5\r\n:00000001FF\r\n");
    std::filesystem::create_directory(Path("adir"));
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // A null message means that only the exit code is checked. In that row the two bytes of
    // prog.bin start at 07FFh, so the second one falls on 0800h, just past the chip. The last row
    // shows that an output file is tried in advance too, before anything is read from the chip.
    const Case cases[] = {
        {{"-w", "missing.hex"}, "Error: missing.hex: Cannot find and/or read file. (No such file or directory)\n"},
        {{"-v", "missing.bin"}, "Error: missing.bin: Cannot find and/or read file. (No such file or directory)\n"},
        {{"-w", "adir"}, "Error: adir: Cannot find and/or read file. (a directory)\n"},
        {{"-w", "bad.hex"}, "Error: bad.hex: not valid Intel HEX: line 1: checksum F3, expected F2\n"},
        {{"-w", "lower.hex"}, "Error: lower.hex: not valid Intel HEX: line 1: lower-case hex digit\n"},
        {{"-w", "big.bin"},
         "Error: big.bin: the file holds data beyond the 2048 bytes of the AT89C2051 (0000-07FF), at 0800h\n"},
        {{"-v", "prog.bin", "-a", "07FF"}, nullptr},
        {{"-w", "far.hex"},
         "Error: far.hex: the file holds data beyond the 2048 bytes of the AT89C2051 (0000-07FF), at 9000h\n"},
        {{"-r", "nodir/out.hex"}, "Error: nodir/out.hex: Cannot write to file. (create: No such file or directory)\n"},
    };
    // Written after the table but before the loop, which is early enough, since the table holds
    // only names.
    WriteFile("prog.bin", "\x01\x02");
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-c", "AT89C2051", "-P", "sim"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CliRun run = Run(arguments);
        // Every row has at least two arguments, and the second names the file or device, so it
        // serves as the label of a failure.
        EXPECT_EQ(run.Status, 2) << c.arguments[1] << ": " << run.Err;
        if (c.message) {
            EXPECT_TRUE(Contains(run.Err, c.message)) << run.Err;
        }
        EXPECT_FALSE(std::filesystem::exists(logPath)) << c.arguments[1];
    }
    // A binary padded with FFh beyond the chip is the chip's image.
    CliRun run = Run({"-c", "AT89C2051", "-P", "sim", "-w", "padded.bin"});
    EXPECT_EQ(run.Status, 0) << run.Err;
}

TEST_F(CliEndToEnd, UsageErrorsEndWithOneAndTouchNothing)
{
    // In turn: no chip named, an unknown chip, an argument without an option, and a lock level
    // that does not exist. The last row also names x.bin, which is never written; exit code 1 and
    // not 2 shows that the command line is judged before its files.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-P", "sim", "-i"},
                                                      {"-c", "AT89C99", "-P", "sim"},
                                                      {"-c", "AT89C51", "-P", "sim", "prog.hex"},
                                                      {"-c", "AT89C51", "-P", "sim", "--lock", "9", "-v", "x.bin"}}) {
        CliRun run = Run(arguments);
        EXPECT_EQ(run.Status, 1) << arguments[1];
        EXPECT_TRUE(Contains(run.Err, "Try 'vel52-cli --help'.")) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(logPath));
    }
}

TEST_F(CliEndToEnd, HelpAndListPortsNeedNeitherChipNorProgrammer)
{
    CliRun run = Run({"--help"});
    EXPECT_EQ(run.Status, 0);
    // rfind with position 0 only looks for a match at the very start, so this tests the beginning
    // of the help text without fixing the rest.
    EXPECT_EQ(run.Out.rfind("Usage: vel52-cli -c CHIP [-P PORT] [options] [operations]\n", 0), 0u);
    EXPECT_EQ(run.Err, "");
    run = Run({"--list-ports"});
    EXPECT_EQ(run.Status, 0);
    EXPECT_TRUE(Contains(run.Out, "sim = the programmer simulator\n")) << run.Out;
}

TEST_F(CliEndToEnd, WithoutPortTheConfiguredComPortIsUsed)
{
    // No VEL52.CFG: COM2, the configuration's default.
    env["VEL52_COM1"] = Path("ttyNOPE");
    env["VEL52_COM2"] = "sim";
    CliRun run = Run({"-c", "AT89C51"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_FALSE(Exists("VEL52.CFG")) << "a missing configuration is not created";

    // ComPort counts as the COM names do: 1 is COM1. The two devices change places against the
    // first half, so success now depends on the file being read.
    ConfigRecord record;
    record.ComPort = 1;
    auto bytes = EncodeConfig(record);
    // Built from a pair of iterators, the string keeps zero bytes inside the record; a C string
    // would end at the first of them.
    WriteFile("VEL52.CFG", std::string(bytes.begin(), bytes.end()));
    env["VEL52_COM1"] = "sim";
    env["VEL52_COM2"] = Path("ttyNOPE");
    run = Run({"-c", "AT89C51"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    // A port given with -P goes before the configured one: VEL52.CFG still says COM1, which works,
    // yet COM2 is tried and fails.
    run = Run({"-c", "AT89C51", "-P", "COM2"});
    EXPECT_EQ(run.Status, 3);
    EXPECT_TRUE(Contains(run.Err, "cannot open COM2 (" + Path("ttyNOPE") + ")")) << run.Err;
}

// SIGTERM and SIGHUP end a run as Ctrl-C does, with 128 + the signal: after the
// block, the closing exchange, the private work directory removed.
TEST_F(CliEndToEnd, SigtermAndSighupEndInOrderWithTheirExitCodes)
{
    // At the simulator's fast pace the verify could be over before the signal arrives.
    fast = false;
    simArgs = "--chip AT89C52";
    // The image equals the blank chip, so without the signal this verify would end with 0. The
    // exit code expected below, 143 for SIGTERM and 129 for SIGHUP, can therefore come only from
    // the stop.
    WriteFile("chip.bin", std::string(8192, '\xFF'));
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        SignalledRun run = RunSignalledAtTenPercent({"-c", "AT89C52", "-P", "sim", "-v", "chip.bin"}, signal);
        EXPECT_EQ(run.Status, 128 + signal) << run.Err;
        EXPECT_EQ(Log().back(), "OT00A3 -> IOVEL10") << "the closing exchange";
        EXPECT_TRUE(std::filesystem::is_empty(Path("tmp"))) << "the work directory is removed";
    }
}

// A reply the command line does not understand is named, with the exit code of a
// line that does not carry the programmer's answers: a garbled signature is not a
// chip that differs.
TEST_F(CliEndToEnd, AGarbledSignatureIsNamedAndIsNoDifference)
{
    WriteFile("chip.bin", std::string(4096, '\xFF'));
    // S is 53h and R is 52h, so a single turned bit makes the reply one that does not belong to
    // OS. The 1E51 inside it is still right, yet the run has to reject the reply as a whole: exit
    // code 3, neither 4 for another chip nor 5 for a difference.
    simArgs = "--flip-byte 11"; // the S of the signature reply becomes R
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-v", "chip.bin"});
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "the programmer's reply to OS is not understood: \"IR1E51FF\"")) << run.Err;
}

// A block that got no good reply (silence, or damaged three times) is named.
TEST_F(CliEndToEnd, ABlockWithoutAGoodReplyIsNamed)
{
    // Five replies cover the version, the signature and the blocks at 0000h, 0040h and 0080h. The
    // fourth block, at 3 * 64 = 00C0h, is the first without an answer. What was read up to then
    // must not be saved as a file.
    simArgs = "--chip AT89C1051 --silent-after 5";
    CliRun run = Run({"-c", "AT89C1051", "-P", "sim", "-r", "out.bin"});
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "No valid reply to OR for the block at 00C0h (nothing came back).")) << run.Err;
    EXPECT_FALSE(Exists("out.bin"));
}

// Ctrl-C in the middle of a read: the operation stops after its block, the
// closing exchange still goes out, nothing is saved, and the exit code is 130.
TEST_F(CliEndToEnd, CtrlCDuringAReadEndsInOrderWith130)
{
    fast = false; // the line's real pace: a read of an AT89C52 takes seconds
    simArgs = "--chip AT89C52";
    SignalledRun run = RunSignalledAtTenPercent({"-c", "AT89C52", "-P", "sim", "-r", "out.hex"}, SIGINT);
    const std::string& err = run.Err;
    // Everything below describes a run that was stopped midway, so there is no point in going on
    // if the run ended before the signal could be sent.
    ASSERT_TRUE(run.Signalled) << err;
    EXPECT_EQ(run.Status, 130) << err;
    // The stop is named by the run; the read names it too when the stop lands
    // between two blocks or in a reply that ends within the stop's grace (on a
    // machine too busy for the simulator to finish its reply in time, the reply
    // is cut short instead, and nothing is said of the line).
    EXPECT_TRUE(Contains(err, "Warning: the run was interrupted by Ctrl-C (SIGINT)\n")) << err;
    EXPECT_FALSE(Contains(err, "No communication")) << err;
    EXPECT_FALSE(Exists("out.hex"));
    std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "OT00A3 -> IOVEL10") << "the closing exchange";
    // The AT89C52 has 8192 / 64 = 128 blocks, so fewer reads mean that the stop took effect. The
    // signal is sent at the 10% line, which takes 12.8 blocks and so 13 whole ones; that gives the
    // lower bound.
    EXPECT_LT(CountCommands("OR"), 128);
    EXPECT_GE(CountCommands("OR"), 13);
}

// A stop ends a run within two seconds whatever the line does. On a line that
// drips a byte every 0.3 s and never ends a reply, Ctrl-C, SIGTERM, SIGHUP or
// the reader of the output going away (`2>&1 | head` done) in the middle of a
// read: the read stops, the closing exchange still goes out, the run names the
// stop (not the replies the stop cut short), leaves no file and no lock, and
// ends with 128 + the signal.
TEST_F(CliEndToEnd, AStopOnADrippingLineEndsTheRunWithinTwoSeconds)
{
    struct Case {
        int Signal;
        const char* Named; // nullptr: standard error is the pipe that closed
    };
    const Case cases[] = {
        {SIGINT, "Ctrl-C (SIGINT)"},
        {SIGTERM, "SIGTERM"},
        {SIGHUP, "SIGHUP"},
        {SIGPIPE, nullptr},
    };
    std::filesystem::create_directory(Path("lock"));
    env["VEL52_LOCK_DIR"] = Path("lock");
    for (const Case& c : cases) {
        SCOPED_TRACE(sigabbrev_np(c.Signal));
        // Shared between the test and the peer's callback. They are declared before the peer and
        // so destroyed after it, because the callback holds references to them.
        std::atomic<pid_t> pid{-1};
        std::atomic<int> reader{-1}; // the output pipe's reading end
        std::atomic<bool> locked{false};
        clitest::DrippingPeer peer(
            [&] {
                // Looked at in the middle of the run, when the lock must exist. Afterwards the
                // directory has to be empty, and that alone would not show that a lock was ever
                // taken.
                locked = !std::filesystem::is_empty(Path("lock"));
                // No signal is sent in this case: closing the pipe's only reading end makes the
                // run's next write raise SIGPIPE. exchange(-1) hands the descriptor to exactly one
                // closer, either this callback or the cleanup after the wait.
                if (c.Signal == SIGPIPE) {
                    ::close(reader.exchange(-1));
                    return;
                }
                // The drip may begin before the test has stored what Start returned, so the
                // callback waits until pid is no longer -1. The check after it matters because
                // kill with 0 or -1 would signal a whole group of processes, the test among them.
                pid.wait(-1);
                if (pid > 0)
                    ::kill(pid, c.Signal);
            },
            "IS1E52FF");
        // An empty name means that the peer has no pseudo-terminal to offer; the signature reply
        // it was given matches the AT89C52 named below, so that the run gets as far as the read.
        ASSERT_FALSE(peer.Device().empty());
        std::vector<std::string> arguments{"-c", "AT89C52", "-P", peer.Device(), "-r", "out.hex"};
        if (c.Signal == SIGPIPE) {
            int output[2];
            // O_CLOEXEC keeps the reading end out of the child. If the child inherited it, the
            // pipe would still have a reader after the callback's close and SIGPIPE would never
            // come.
            ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
            // Has to be set before Start, since the callback may close it as soon as the run is
            // under way.
            reader = output[0];
            // --verbose writes every exchanged line to standard error, which gives the run
            // something to write into the closed pipe during the read.
            arguments.push_back("--verbose");
            pid = Start(arguments, output[1], output[1]);
            ::close(output[1]);
        } else {
            pid = Start(arguments);
        }
        // Storing a value does not wake a thread blocked in wait; the notify does. It comes before
        // the assertion, which may leave the function.
        pid.notify_all();
        ASSERT_GT(pid, 0);
        std::optional<int> status = WaitAtMost(pid, std::chrono::seconds(30));
        // Taken directly after the wait, so that the cleanup and the checks do not count towards
        // the two seconds. The 30 seconds above are only a ceiling against a run that never ends.
        auto ended = std::chrono::steady_clock::now();
        // Yields -1 if the callback has already closed the descriptor. Otherwise the run ended
        // without reaching the drip and the descriptor is still to be closed here.
        int left = reader.exchange(-1);
        if (left >= 0)
            ::close(left);
        ASSERT_TRUE(status) << "still running 30 s later";
        // DripStart is empty until the drip begins, so it must be checked before it is
        // dereferenced in the next line.
        ASSERT_TRUE(peer.DripStart()) << "the read never began";
        EXPECT_LT(ended - *peer.DripStart(), std::chrono::seconds(2));
        EXPECT_EQ(*status, 128 + c.Signal);
        // In the SIGPIPE case standard error went into the pipe that was closed, so there is no
        // text to check.
        if (c.Named) {
            std::string err = ReadFile(dir + "/.err");
            EXPECT_TRUE(Contains(err, std::string("Warning: the run was interrupted by ") + c.Named)) << err;
            EXPECT_FALSE(Contains(err, "No communication")) << err;
            EXPECT_FALSE(Contains(err, "Invalid block address")) << err;
        }
        EXPECT_FALSE(Exists("out.hex"));
        EXPECT_TRUE(locked) << "the run held the port's lock";
        EXPECT_TRUE(std::filesystem::is_empty(Path("lock"))) << "the lock is left";
        std::vector<std::string> commands = peer.Commands();
        // The search for the closing OT starts at the first OR. Every run opens with an OT as
        // well, and a search from the beginning would find that one and prove nothing.
        auto read = std::find_if(commands.begin(), commands.end(),
                                 [](const std::string& command) { return command.rfind("OR", 0) == 0; });
        ASSERT_NE(read, commands.end());
        EXPECT_NE(std::find(read, commands.end(), FrameCommand("OT")), commands.end()) << "the closing exchange";
    }
}

// Without a stop, a line that drips (a byte every 0.3 s) or dribbles (one every
// 4 s, inside the idle limit) gives no reply within seconds per request, and
// the run ends with exit 3 in seconds, not minutes, leaving nothing behind.
TEST_F(CliEndToEnd, ADrippingOrDribblingLineEndsTheRunWithThreeInSeconds)
{
    std::filesystem::create_directory(Path("lock"));
    env["VEL52_LOCK_DIR"] = Path("lock");
    // The slow line is the harder case: a limit on silence alone is never reached when a byte
    // comes every 4 s, so the request as a whole needs a limit too.
    for (auto interval : {std::chrono::milliseconds(300), std::chrono::milliseconds(4000)}) {
        SCOPED_TRACE(std::to_string(interval.count()) + " ms between bytes");
        clitest::DrippingPeer peer(nullptr, "IS1E52FF", interval);
        ASSERT_FALSE(peer.Device().empty());
        // Measured from the start of the program and not from the drip, so the 15 seconds include
        // identification and any repeated requests.
        auto started = std::chrono::steady_clock::now();
        pid_t pid = Start({"-c", "AT89C52", "-P", peer.Device(), "-r", "out.hex"});
        ASSERT_GT(pid, 0);
        std::optional<int> status = WaitAtMost(pid, std::chrono::seconds(30));
        ASSERT_TRUE(status) << "still running 30 s later";
        EXPECT_EQ(*status, 3) << ReadFile(dir + "/.err");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
        EXPECT_FALSE(Exists("out.hex"));
        EXPECT_TRUE(std::filesystem::is_empty(Path("lock"))) << "the lock is left";
    }
}

// -y goes on with another chip, never with none: a socket that reads FF FF FF is
// refused as no chip, whatever -y says, before anything is read or written.
TEST_F(CliEndToEnd, AnEmptySocketIsRefusedAlsoWithYes)
{
    std::filesystem::create_directory(Path("lock"));
    env["VEL52_LOCK_DIR"] = Path("lock");
    std::string fifo = Path("control");
    // This simulator is started by the test and addressed by its device name, not by -P sim, so
    // the chip can be taken out through the control pipe before vel52-cli runs.
    std::string device = StartOwnSimulator("--fast --log " + logPath + " --control " + fifo);
    ASSERT_FALSE(device.empty());
    Control(fifo, "remove");
    WriteFile("prog.bin", Pattern(256));
    // The blank check is the telling case: an empty socket reads as FFh everywhere, just as an
    // erased chip does, and would pass as blank if the signature did not stop the run first.
    for (const std::vector<std::string>& operation :
         {std::vector<std::string>{"-b"}, {"-r", "out.bin"}, {"-w", "prog.bin"}}) {
        SCOPED_TRACE(operation[0]);
        std::vector<std::string> arguments{"-c", "AT89C51", "-P", device, "-y"};
        arguments.insert(arguments.end(), operation.begin(), operation.end());
        CliRun run = Run(arguments);
        EXPECT_EQ(run.Status, 4) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "The signature reads FF FF FF, as an empty socket does: put the AT89C51 in "
                                      "(--yes does not go on without a chip).\nError: No chip in the socket.\n"))
            << run.Err;
        EXPECT_FALSE(Contains(run.Err, "Continue anyway")) << run.Err;
        EXPECT_FALSE(Contains(run.Err, "Processor is blank.")) << run.Err;
        EXPECT_FALSE(Exists("out.bin"));
        EXPECT_TRUE(std::filesystem::is_empty(Path("lock")));
    }
    EXPECT_EQ(CountCommands("OR") + CountCommands("OW") + CountCommands("OZ"), 0) << "nothing read, written or erased";
}

// --- images through pipes and standard input, told by their content ---------------------------

namespace {

// Four data bytes at 0000h and the end record. The same content serves as a file, through a pipe
// and behind other records.
const std::string FourBytesHex = ":0400000001020304F2\r\n:00000001FF\r\n";
// The same four bytes as plain binary. They are control characters, so they look like neither
// Intel HEX, S-records nor text, which makes them the case where only -f can tell the format.
const std::string FourBytes = std::string("\x01\x02\x03\x04", 4);

} // namespace

// Read once: a pipe gives its bytes a single time, and the chip must end up with
// them (read back in the same run), never a blank image with exit 0.
TEST_F(CliEndToEnd, AnImageThroughAPipeIsProgrammedAsItCame)
{
    // The chip's expected content in two forms: as a buffer, from which HexText makes the HEX
    // file, and as the 2048 plain bytes.
    BufferImage chip;
    chip.fill(0xFF);
    std::copy(FourBytes.begin(), FourBytes.end(), chip.begin());
    const std::string chipBytes = FourBytes + Blank(2048 - 4);
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string readBack; // back.bin in the format -f gives
    };
    // Without -f the input is told by its content and back.bin is saved as binary after its name.
    // -f governs both directions, so the last row gets HEX text in back.bin in spite of the
    // extension.
    const Case cases[] = {
        {{"-w", "-"}, FourBytesHex, chipBytes},
        {{"-w", "/dev/stdin"}, FourBytesHex, chipBytes},
        {{"-w", "-", "-f", "bin"}, FourBytes, chipBytes},
        {{"-w", "-", "-f", "hex"}, FourBytesHex, HexText(chip, 0, 2047)},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-c", "AT89C2051", "-P", "sim", "-q", "-r", "back.bin"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        input = c.input;
        CliRun run = Run(arguments);
        EXPECT_EQ(run.Status, 0) << c.arguments[1] << ": " << run.Err;
        // Compared inside EXPECT_TRUE, so that a failure prints the row's name and not two whole
        // images.
        EXPECT_TRUE(ReadFile(Path("back.bin")) == c.readBack) << c.arguments[1];
        EXPECT_TRUE(Contains(run.Err, "Processor and buffer\nare the same contents.\n")) << run.Err;
    }
}

TEST_F(CliEndToEnd, AVerifyFromAPipeAgainstABlankChipFindsTheDifferences)
{
    // The chip is blank and the image sets four bytes that are not FFh, hence exactly 4
    // differences. If the piped bytes were lost, the image would be blank as well and the verify
    // would wrongly end with 0.
    for (const char* name : {"-", "/dev/stdin"}) {
        input = FourBytesHex;
        CliRun run = Run({"-c", "AT89C2051", "-P", "sim", "-q", "-v", name});
        EXPECT_EQ(run.Status, 5) << name << ": " << run.Err;
        EXPECT_TRUE(Contains(run.Err, "in 4 bytes")) << run.Err;
    }
}

TEST_F(CliEndToEnd, ReadToStandardOutputCarriesTheImageAlone)
{
    // -i would normally print to standard output, but there it would be mixed with the image and
    // spoil it, so it has to give way. The exact comparison below allows no byte besides the HEX
    // text.
    CliRun run = Run({"-c", "AT89C1051", "-P", "sim", "-i", "-r", "-", "-f", "hex"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    BufferImage blank;
    blank.fill(0xFF);
    EXPECT_EQ(run.Out, HexText(blank, 0, 1023));
    EXPECT_TRUE(Contains(run.Err, "Signature:  1E 11")) << "the identification moves to standard error: " << run.Err;

    // With binary output a single stray line would shift or lengthen the image, so exactly 1024
    // bytes are expected.
    run = Run({"-c", "AT89C1051", "-P", "sim", "-q", "-r", "-", "-f", "bin"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, Blank(1024));
}

// Nothing that cannot be an image passes: each is refused before the programmer
// is asked anything, and none takes long (a FIFO nobody writes to, a device that
// never ends, a file far larger than any image).
TEST_F(CliEndToEnd, WhatIsNoImageIsRefusedAtOnce)
{
    WriteFile("blink.c", "#include <reg51.h>\nvoid main(void) { for (;;) P1 ^= 1; }\n");
    // White space only is still text: the answer is the one for blink.c and not "(empty)".
    WriteFile("blank.txt", "  \r\n\t\n");
    WriteFile("bad.hex", "\x01\x02 not a record");
    WriteFile("empty.bin", "");
    // A segment record (type 02) counts in units of 16: 1000h * 16 = 10000h, the address the
    // message must give. Dropping the record would put the data at 0000h, where it would fit the
    // chip.
    WriteFile("seg.hex", ":020000021000EC\r\n:0400000001020304F2\r\n:00000001FF\r\n");
    // A linear record (type 04) gives the upper 16 bits: 0001h becomes 10000h, the same address by
    // the other route.
    WriteFile("lin.hex", ":020000040001F9\r\n:0400000001020304F2\r\n:00000001FF\r\n");
    // FFFFh above and FFFFh below make FFFFFFFFh, the last address of 32 bits. One past it no
    // longer fits in 32 bits, so a check that works with the end of the data could wrap to 0 and
    // let it through.
    WriteFile("top.hex", ":02000004FFFFFC\r\n:01FFFF00AB56\r\n:00000001FF\r\n");
    // Nobody opens this FIFO for writing, so an ordinary blocking open for reading would hang; the
    // one-second limit below would show that.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    // The comma operator creates the file first and then yields its path. truncate stretches it to
    // 17 * 1048576 = 17825792 bytes without writing them, just above the 16 MB limit.
    ASSERT_EQ(::truncate((WriteFile("huge.bin", ""), Path("huge.bin")).c_str(), 17 << 20), 0);
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
        // Only the rows that read "-" set this; nullopt means that the row supplies no standard
        // input.
        std::optional<std::string> input = std::nullopt;
    };
    const std::string cannot = "Cannot find and/or read file.";
    const std::string beyond = "the file holds data beyond the 2048 bytes of the AT89C2051 (0000-07FF), at ";
    const Case cases[] = {
        {{"-w", "blink.c"},
         "Error: blink.c: plain text, not an image: assemble or convert it into Intel HEX, S-records or a binary image "
         "first\n"},
        {{"-v", "blank.txt"}, "Error: blank.txt: plain text, not an image"},
        {{"-w", "bad.hex"}, "Error: bad.hex: not valid Intel HEX: line 1: no ':' at the start\n"},
        {{"-w", "empty.bin"}, "Error: empty.bin: Cannot find and/or read file. (empty)\n"},
        {{"-w", "fifo"}, "Error: fifo: Cannot find and/or read file. (empty)\n"},
        {{"-w", "/dev/zero"}, "Error: /dev/zero: Cannot find and/or read file. (neither a regular file nor a pipe)\n"},
        {{"-w", "huge.bin"},
         "Error: huge.bin: Cannot find and/or read file. (more than 16 MB, larger than any image)\n"},
        {{"-w", "seg.hex"},
         "Error: seg.hex: the file holds data beyond the 2048 bytes of the AT89C2051 (0000-07FF), at 10000h\n"},
        {{"-w", "lin.hex"},
         "Error: lin.hex: the file holds data beyond the 2048 bytes of the AT89C2051 (0000-07FF), at 10000h\n"},
        {{"-w", "top.hex"},
         "Error: top.hex: the file holds data beyond the 2048 bytes of the AT89C2051 (0000-07FF), at FFFFFFFFh\n"},
        {{"-w", "-"}, "Error: standard input: Cannot find and/or read file. (empty)\n", ""},
        {{"-w", "-"},
         "Error: standard input: neither Intel HEX nor S-records by its content; -f bin, -f hex or -f srec tells its "
         "format\n",
         FourBytes},
        {{"-v", "-"}, "Error: standard input: plain text, not an image", "main() {}\n"},
        {{"-w", "-"}, "Error: standard input: the file holds data beyond", ":020000040001F9\r\n" + FourBytesHex},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-c", "AT89C2051", "-P", "sim"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        input = c.input;
        // The limit of one second covers the whole run and is what catches a read that blocks on
        // the FIFO or goes on through /dev/zero.
        auto start = std::chrono::steady_clock::now();
        CliRun run = Run(arguments);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.arguments[1];
        EXPECT_EQ(run.Status, 2) << c.arguments[1] << ": " << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.message)) << run.Err;
        EXPECT_FALSE(std::filesystem::exists(logPath)) << c.arguments[1];
    }
}

TEST_F(CliEndToEnd, TheContentTellsTheFormatOverTheName)
{
    // HEX under another name, text programmed as binary on request, and the
    // segment and linear records of base 0 that other tools write.
    WriteFile("fw.bin", FourBytesHex);
    // Plain text is normally refused, as blink.c is; -f bin states that these characters are meant
    // as the image.
    WriteFile("notes.txt", "ABCD");
    // Both base records set 0, so the data stays at 0000h and the file has to be accepted.
    // Refusing the record types as such would be wrong.
    WriteFile("base0.hex", ":020000040000FA\r\n:020000020000FC\r\n:0400000001020304F2\r\n:00000001FF\r\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string chip;
    };
    const Case cases[] = {
        {{"-w", "fw.bin"}, FourBytes},
        {{"-w", "notes.txt", "-f", "bin"}, "ABCD"},
        {{"-w", "base0.hex"}, FourBytes},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-c", "AT89C2051", "-P", "sim", "-q", "-r", "back.bin"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CliRun run = Run(arguments);
        EXPECT_EQ(run.Status, 0) << c.arguments[1] << ": " << run.Err;
        EXPECT_TRUE(ReadFile(Path("back.bin")) == c.chip + Blank(2048 - c.chip.size())) << c.arguments[1];
    }
}

TEST_F(CliEndToEnd, StandardStreamsThatCannotWorkAreUsageErrors)
{
    // Standard input gives its bytes only once and so cannot feed both -w and -v. -r - without -f
    // has no file name from which to take a format. Both can be seen from the arguments alone,
    // hence exit code 1.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-w", "-", "-v", "-"}, {"-r", "-"}}) {
        std::vector<std::string> line{"-c", "AT89C2051", "-P", "sim"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        input = FourBytesHex;
        CliRun run = Run(line);
        EXPECT_EQ(run.Status, 1) << run.Err;
        EXPECT_TRUE(Contains(run.Err, "Try 'vel52-cli --help'.")) << run.Err;
    }
}

namespace {

// getline drops the line end, and a newline at the very end of the text adds no empty line, so the
// size of the result is the number of lines written.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// --trace writes every exchanged line in order; --verbose writes the same on
// standard error.
TEST_F(CliEndToEnd, TraceRecordsEveryLineAndVerboseMirrorsItOnStandardError)
{
    // -q takes away the progress, so with --verbose nothing but the exchanged lines is left on
    // standard error and the two texts can be compared as a whole.
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "-q", "--trace", Path("line.trace"), "--verbose"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::string trace = ReadFile(Path("line.trace"));
    EXPECT_EQ(run.Err, trace);
    std::vector<std::string> lines = LinesOf(trace);
    // Two requests and their two replies; identification alone ends without a closing exchange.
    // The size is asserted first because the loop below uses it to index the four expected texts.
    ASSERT_EQ(lines.size(), 4u) << trace;
    // The line end of a request appears in the trace as the visible characters \r\n. The third
    // entry checks only the direction of the signature request, and whatever stands in front of
    // these texts on a line is left open.
    const char* expected[] = {" sim -> OT00A3\\r\\n", " sim <- IOVEL10", " sim -> ", " sim <- IS1E51FF"};
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
}

TEST_F(CliEndToEnd, ATraceThatCannotBeWrittenStopsTheRunBeforeTheProgrammer)
{
    // The directory missing is not there, so the trace cannot be created. This has to show before
    // the port is opened, or a run would go ahead without the record that was asked for.
    CliRun run = Run({"-c", "AT89C51", "-P", "sim", "--trace", Path("missing/line.trace")});
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(Contains(run.Err, "cannot write the trace")) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(logPath)) << "the simulator was started";
}

TEST_F(CliEndToEnd, VersionNamesTheProgramAndItsVersion)
{
    CliRun run = Run({"--version"});
    EXPECT_EQ(run.Status, 0);
    // Only the start is fixed, up to the major version 3, so the numbers after it may change
    // without touching this test.
    EXPECT_EQ(run.Out.rfind("vel52-cli 3.", 0), 0u) << run.Out;
}

} // namespace VEL52_UNIT
} // namespace
