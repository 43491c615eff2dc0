// Keeping loads and saves inside the buffer.
#include "buffer/AddressRange.h"

#include "buffer/Buffer.h"
#include "userport/UserInterface.h"

namespace {

constexpr int LastAddress = BufferSize - 1;

// Our own texts (the string list has none for these); lines fit the message box.
constexpr const char* OutsideLoadText = "Start address lies outside\rthe buffer (0000-1FFF).";
constexpr const char* OutsideSaveText = "Address range reaches past\rthe buffer (0000-1FFF).";
constexpr const char* ReversedSaveText = "Last address lies below\rthe first address.";

bool Refuse(UserInterface& user, const char* text)
{
    user.MessageBox(text, MfErrorOK);
    return false;
}

} // namespace

bool LoadAddressAllowed(int startAddress)
{
    return startAddress >= 0 && startAddress <= LastAddress;
}

bool CheckLoadAddress(int startAddress, UserInterface& user)
{
    return LoadAddressAllowed(startAddress) || Refuse(user, OutsideLoadText);
}

bool CheckSaveRange(int first, int last, UserInterface& user)
{
    if (first < 0 || last > LastAddress)
        return Refuse(user, OutsideSaveText);
    if (last < first)
        return Refuse(user, ReversedSaveText);
    return true;
}
