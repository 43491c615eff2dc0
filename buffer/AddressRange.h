// The checks that keep file loads and saves inside the buffer (0000h-1FFFh). The
// addresses come from the user as up to four hex digits, so they may reach FFFFh.
#pragma once

class UserInterface;

// Silent predicates, for callers that want to check before asking anything else.
bool LoadAddressAllowed(int startAddress);
bool SaveRangeAllowed(int first, int last);

// The same, telling the user why an address is refused (an error box with OK).
bool CheckLoadAddress(int startAddress, UserInterface& user);
bool CheckSaveRange(int first, int last, UserInterface& user);
