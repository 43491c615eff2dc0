// Block reads with their damage tests and requests again.
#include "link/BlockReader.h"

#include "link/BlockReply.h"
#include "link/LinkContext.h"
#include "link/OperationSupport.h"
#include "link/Protocol.h"
#include "userport/UserInterface.h"

bool BlockReader::Read(int address, std::string& reply)
{
    const std::string command = ReadCommand(link_.Chip, address);
    for (;;) {
        switch (FetchGood(command, address, reply)) {
        case Fetch::Good: return true;
        case Fetch::Stop: return false;
        case Fetch::NoGoodReply: break;
        }
        if (!AskTryAgain(link_))
            return false;
    }
}

// The order of the tests: a programmer error is reported by CheckReply alone, a
// reply wrong in address and length is an address fault, and only a reply of the
// right form is looked at for damage.
BlockReader::Fetch BlockReader::FetchGood(const std::string& command, int address, std::string& reply)
{
    std::string unsummed; // an earlier whole reply of this block without a valid sum
    for (int request = 0; request < RequestsPerQuestion; ++request) {
        Exchange(link_, command, reply, LimitExchange);
        if (reply.empty())
            return Fetch::NoGoodReply; // a missing reply is asked about at once
        if (CheckReply(link_, reply))
            return Fetch::Stop;
        switch (CheckReadReply(reply, address)) {
        case ReadReplyCheck::BadAddress:
            link_.User().MessageBox(link_.User().Text(LinkText::InvalidBlockAddress), MfErrorOK);
            return Fetch::Stop;
        case ReadReplyCheck::BadLength:
            link_.User().MessageBox(link_.User().Text(LinkText::BlockLengthMismatch), MfErrorOK);
            return Fetch::Stop;
        case ReadReplyCheck::Good: break;
        }
        if (Acceptable(reply, unsummed))
            return Fetch::Good;
    }
    return Fetch::NoGoodReply;
}

bool BlockReader::Acceptable(const std::string& reply, std::string& unsummed)
{
    if (!ReadReplyDataIsHex(reply))
        return false;
    if (sums_ == SumUse::Ignored)
        return true;
    if (ReadReplySumIsValid(reply)) {
        sums_ = SumUse::Checked;
        return true;
    }
    if (sums_ == SumUse::Checked)
        return false;
    // No valid sum yet in this run: the same reply twice is firmware that does
    // not sum, a different one was damaged on the way.
    if (!unsummed.empty() && unsummed == reply) {
        sums_ = SumUse::Ignored;
        return true;
    }
    unsummed = reply;
    return false;
}
