// Times our Intel HEX reading (one read, the check and the load, as LoadHex
// does) of a file covering the whole 64 KB address space against srec_cat
// converting the same file to binary, in one run, and prints the ratio (above 1: ours is faster).
//
//     build/bench-hex [rounds]
#include "buffer/Buffer.h"
#include "buffer/HexFile.h"
#include "tests/support/ChildProcess.h"
#include "userport/UserInterface.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Builds 4096 data records of 16 bytes, one for each address step from 0000 to FFF0, and the end
// record. A data record takes 45 characters with its CR LF, so the text is 4096 * 45 + 13 = 184333
// bytes long.
std::string FullAddressSpaceHex()
{
    static const char digits[] = "0123456789ABCDEF";
    // The fixed seed makes the same data bytes in each run, so results of different runs can be
    // compared.
    std::mt19937 generator(52);
    std::string text;
    for (int address = 0; address < 0x10000; address += 16) {
        // The checksum covers the length, both address bytes and the data; the record type is 0
        // and adds nothing. For address 1230h the sum starts at 10h + 12h + 30h = 52h.
        int sum = 16 + (address >> 8) + (address & 0xFF);
        text += ":10";
        for (int v : {address >> 8, address & 0xFF, 0}) {
            text += digits[v >> 4];
            text += digits[v & 15];
        }
        for (int k = 0; k < 16; ++k) {
            int v = static_cast<int>(generator() & 0xFF);
            sum += v;
            text += digits[v >> 4];
            text += digits[v & 15];
        }
        // Two's complement of the low byte, so that all bytes of the record add up to 0 modulo
        // 256: a sum of 7F5h gives 0Bh, and F5h + 0Bh = 100h.
        int check = -sum & 0xFF;
        text += digits[check >> 4];
        text += digits[check & 15];
        text += "\r\n";
    }
    return text + ":00000001FF\r\n";
}

int RunSrecCat(const std::string& in, const std::string& out)
{
    return testsupport::RunToEnd({"srec_cat", in, "-intel", "-o", out, "-binary"});
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, which then runs as one round, not as the default
    // 20.
    int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    if (rounds < 1)
        rounds = 1;
    std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    // The process id keeps the files of two benchmarks running at once apart.
    std::string in = dir + "/vel52-bench-" + std::to_string(::getpid()) + ".hex";
    std::string out = dir + "/vel52-bench-" + std::to_string(::getpid()) + ".bin";
    std::string text = FullAddressSpaceHex();
    if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    } else {
        std::perror(in.c_str());
        return 1;
    }

    Clock::duration ours{}, theirs{};
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        // What LoadHex does without its messages: one read, the check, the load.
        std::string read;
        BufferImage image;
        image.fill(0xFF);
        uint16_t check = ReadHexFile(in, read);
        if (check == 0)
            check = CheckHexText(read);
        uint16_t load = LoadHexText(read, image);
        auto t1 = Clock::now();
        // The records run past the end of the image, so exactly this flag is expected from the
        // load; any other result means the timed work was not the intended one.
        if (check != 0 || load != HexBeyondBuffer) {
            std::fprintf(stderr, "unexpected flags %04X %04X\n", check, load);
            return 1;
        }
        if (RunSrecCat(in, out) != 0) {
            std::fprintf(stderr, "srec_cat failed (is it installed?)\n");
            return 1;
        }
        auto t2 = Clock::now();
        ours += t1 - t0;
        // This side includes starting the srec_cat process and writing its output file, while ours
        // ends with the image in memory.
        theirs += t2 - t1;
    }
    ::unlink(in.c_str());
    ::unlink(out.c_str());

    std::printf("Intel HEX, 64 KB of addresses (%zu bytes of text), %d rounds\n", text.size(), rounds);
    std::printf("  read, check and load:         %8.3f ms a round\n", 1e3 * Seconds(ours) / rounds);
    std::printf("  srec_cat -intel -> -binary:    %8.3f ms a round\n", 1e3 * Seconds(theirs) / rounds);
    std::printf("  ratio srec_cat / ours:         %8.2f (goal: above 1)\n", Seconds(theirs) / Seconds(ours));
    return 0;
}
