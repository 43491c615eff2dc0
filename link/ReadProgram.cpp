// Reading the processor into a memory area, and programming it from the buffer.
#include "buffer/Buffer.h"
#include "link/BlockReader.h"
#include "link/BlockReply.h"
#include "link/ChipOperations.h"
#include "link/LinkContext.h"
#include "link/OperationProgress.h"
#include "link/OperationSupport.h"
#include "link/Processor.h"
#include "link/Protocol.h"
#include "userport/UserInterface.h"

namespace {

// One block of a read: false when the operation stops (its message shown).
bool ReadBlock(BlockReader& reader, int block, std::span<uint8_t> target)
{
    int address = block * BlockBytes;
    std::string reply;
    if (!reader.Read(address, reply))
        return false;
    for (int j = 0; j < BlockBytes; ++j)
        target[static_cast<size_t>(address + j)] = static_cast<uint8_t>(ReadReplyValue(reply, j) & 0xFF);
    return true;
}

// One block of programming: any non-empty reply without the error mark is an
// acknowledgement, a reply cut short by the idle limit included.
bool WriteBlock(LinkContext& link, int block)
{
    int address = block * BlockBytes;
    std::string reply;
    if (!BlockExchange(link, WriteCommand(link.Chip, link.Buffer().data() + address, address), reply))
        return false;
    return !CheckReply(link, reply);
}

// After a block: one look at the keyboard. Esc closes the progress window and
// says the operation was interrupted.
bool Interrupted(LinkContext& link, OperationProgress& progress, int messageString)
{
    UserInterface& user = link.User();
    if (!user.EscPressed())
        return false;
    progress.Close();
    user.MessageBox(user.Text(messageString), MfWarningOK);
    return true;
}

// Before each block: the program is being ended, so the block under way was the
// last one; nobody is there to be told.
bool Stopping(LinkContext& link)
{
    return link.User().StopRequested();
}

} // namespace

bool ReadProcessor(LinkContext& link, std::span<uint8_t> target)
{
    if (target.size() < static_cast<size_t>(link.Chip.FlashSize()))
        return false;
    int blocks = Identify(link);
    if (blocks == 0)
        return false;
    OperationProgress progress(link, LinkText::ReadingTitle);
    BlockReader reader(link);
    bool done = true;
    for (int i = 0; i < blocks; ++i) {
        progress.Set(i * 100 / blocks);
        if (Stopping(link) || !ReadBlock(reader, i, target) ||
            Interrupted(link, progress, LinkText::ReadingInterrupted)) {
            done = false;
            break;
        }
    }
    ClosingExchange(link);
    progress.Close();
    return done;
}

bool ProgramProcessor(LinkContext& link)
{
    int chipBlocks = Identify(link);
    if (chipBlocks == 0)
        return false;
    int blocks = link.LimitedBlocks(chipBlocks);
    OperationProgress progress(link, LinkText::ProgrammingTitle);
    bool done = true;
    for (int i = 0; i < blocks; ++i) {
        progress.Set(i * 100 / blocks);
        if (Stopping(link) || !WriteBlock(link, i) || Interrupted(link, progress, LinkText::ProgrammingInterrupted)) {
            done = false;
            break;
        }
    }
    ClosingExchange(link);
    progress.Close();
    return done;
}
