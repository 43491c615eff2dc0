// The block exchange shared by the block operations.
#include "link/OperationSupport.h"

#include "link/LinkContext.h"
#include "link/Protocol.h"
#include "userport/UserInterface.h"

bool BlockExchange(LinkContext& link, const std::string& commandText, std::string& reply)
{
    for (;;) {
        // An empty reply counts as failure here; an error reply still returns true, so the caller
        // has to check its content.
        if (Exchange(link, commandText, reply, LimitExchange))
            return true;
        if (!AskTryAgain(link))
            return false;
    }
}

bool AskTryAgain(LinkContext& link)
{
    // Empty for the first question; a failed PortReady leaves its reason here for the next.
    std::string problem;
    do {
        if (link.User().MessageBox(TryAgainQuestion(link, LinkText::NoCommunicationBlock, problem), MfErrorYesNo) !=
            CmYes)
            return false;
    } while (!PortReady(link, problem));
    return true;
}
