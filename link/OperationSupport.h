// Steps that reading, programming and the scans share: the block exchange with
// its "try again" question, and the Esc test after a block.
#pragma once

#include <string>

class LinkContext;

// Sends the command text and reads its reply with the 90-tick limit. An empty
// reply asks "No communication.\rTry again ?"; Yes sends the same command again.
// False when the user gave up.
bool BlockExchange(LinkContext& link, const std::string& commandText, std::string& reply);
// "No communication.\rTry again ?" for a block; a Yes opens the port again when
// its device hung up (and asks again, with the reason, when it cannot be).
// False: the user gave up.
bool AskTryAgain(LinkContext& link);
