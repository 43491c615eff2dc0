// The checks that keep file loads and saves inside the buffer (0000h-1FFFh). The
// addresses come from the user as up to four hex digits, so they may reach FFFFh.
#pragma once

class UserInterface;

// Silent, for a caller that checks before it asks anything else (the CLI's options).
bool LoadAddressAllowed(int startAddress);

// The checks of a load and of a save, telling the user why an address is refused
// (an error box with OK).
bool CheckLoadAddress(int startAddress, UserInterface& user);
bool CheckSaveRange(int first, int last, UserInterface& user);
