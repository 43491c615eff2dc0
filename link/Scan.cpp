// Verify and blank check: the processor read block by block as reading does, the
// data compared with the buffer (differences listed in COMP.TMP) or with FFh.
#include "buffer/Buffer.h"
#include "buffer/DifferenceList.h"
#include "link/BlockReader.h"
#include "link/BlockReply.h"
#include "link/ChipOperations.h"
#include "link/LinkContext.h"
#include "link/OperationProgress.h"
#include "link/Protocol.h"
#include "platform/Utility.h"
#include "userport/UserInterface.h"

#include <optional>

namespace {

enum class BlockOutcome : uint8_t { Next, Stop };

struct ScanState {
    LinkContext& Link;
    ScanMode Mode;
    BlockReader Reader;
    std::optional<DifferenceList> Differences; // compare mode only
    bool DifferenceSeen = false;
};

// Compares one checked block with the buffer or with FFh.
BlockOutcome ExamineBlock(ScanState& scan, const std::string& reply, int address)
{
    const BufferImage& buffer = scan.Link.Buffer();
    for (int j = 0; j < BlockBytes; ++j) {
        int a = address + j;
        int32_t value = ReadReplyValue(reply, j);
        if (scan.Mode == ScanMode::Blank) {
            if (value != 0xFF) {
                scan.Link.User().MessageBox("Processor not blank.\rFound byte " + ReadReplyChars(reply, j) +
                                                " at address " + NumberToHex(static_cast<uint32_t>(a), 4),
                                            MfInformationOK);
                return BlockOutcome::Stop; // the rest of the block is not examined
            }
        } else if (value != buffer[static_cast<size_t>(a)]) {
            scan.DifferenceSeen = true;
            scan.Differences->Add(a, buffer[static_cast<size_t>(a)], ReadReplyChars(reply, j));
        }
    }
    return BlockOutcome::Next;
}

BlockOutcome ScanBlock(ScanState& scan, int block)
{
    int address = block * BlockBytes;
    std::string reply;
    if (!scan.Reader.Read(address, reply))
        return BlockOutcome::Stop;
    return ExamineBlock(scan, reply, address);
}

// COMP.TMP that cannot be written would show a stale list as this comparison's:
// the user is told, and the caller is kept from showing it.
bool WriteDifferences(LinkContext& link, const DifferenceList& list)
{
    if (link.SaveDifferences(list))
        return true;
    link.User().MessageBox(link.User().Text(LinkText::CannotWriteFile), MfErrorOK);
    return false;
}

} // namespace

bool ScanProcessor(LinkContext& link, ScanMode mode, uint16_t& startedMark)
{
    ScanState scan{link, mode, BlockReader(link), std::nullopt, false};
    if (mode == ScanMode::Compare) {
        startedMark = ScanNotStarted;
        scan.Differences.emplace();
        // Replaced before the programmer is asked anything: header and rule.
        if (!WriteDifferences(link, *scan.Differences))
            return false;
    }
    int chipBlocks = Identify(link);
    if (chipBlocks == 0)
        return false;
    int blocks = mode == ScanMode::Compare ? link.LimitedBlocks(chipBlocks) : chipBlocks;
    int first = mode == ScanMode::Blank ? link.FirstBlankBlock(chipBlocks) : 0;
    startedMark = 0;
    OperationProgress progress(link, mode == ScanMode::Blank ? LinkText::VerifyingTitle : LinkText::ComparingTitle);
    bool done = true;
    for (int i = first; i < blocks; ++i) {
        progress.Set((i - first) * 100 / (blocks - first));
        // The program is being ended: the block under way was the last one.
        if (link.User().StopRequested() || ScanBlock(scan, i) == BlockOutcome::Stop) {
            done = false;
            break;
        }
        if (link.User().EscPressed()) {
            progress.Close();
            link.User().MessageBox(link.User().Text(LinkText::ReadingInterrupted), MfWarningOK);
            done = false;
            break;
        }
    }
    ClosingExchange(link);
    progress.Close();
    if (mode == ScanMode::Compare) {
        if (!WriteDifferences(link, *scan.Differences)) {
            startedMark = ScanNotStarted;
            return false;
        }
        if (scan.DifferenceSeen)
            return false;
    }
    return done;
}

bool CompareWithBuffer(LinkContext& link, bool verbose, uint16_t& startedMark)
{
    if (!ScanProcessor(link, ScanMode::Compare, startedMark))
        return false;
    if (verbose)
        link.User().MessageBox(link.User().Text(LinkText::SameContents), MfInformationOK);
    startedMark = 0;
    return true;
}

bool BlankCheck(LinkContext& link, bool verbose)
{
    uint16_t mark = 0;
    if (!ScanProcessor(link, ScanMode::Blank, mark))
        return false;
    if (verbose)
        link.User().MessageBox(link.User().Text(LinkText::ProcessorBlank), MfInformationOK);
    return true;
}
