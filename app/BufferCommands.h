// The commands that move data between files and the edit buffer and that show or
// fill the buffer: open a binary or Intel HEX file, save an address range as binary
// or Intel HEX, fill the buffer with one value, show the buffer window. Also the two
// small dialogs they ask with: the hexadecimal input box (load address, fill value)
// and the address range dialog of the saves.
#pragma once

#include "kit/Dialog.h"

#include <cstdint>
#include <functional>
#include <string>

class InputLine;

// Help contexts of the file dialogs (the status line shows their hints).
inline constexpr uint16_t HcOpenFile = 10200;
inline constexpr uint16_t HcSaveFile = 10250;

// The masks the file dialogs start with, and what a save adds to a name without
// a dot.
inline constexpr const char* BinaryStartMask = "*.BIN";
inline constexpr const char* HexStartMask = "*.HEX";
inline constexpr const char* BinaryExtension = ".BIN";
inline constexpr const char* HexExtension = ".HEX";

// The digits a hexadecimal field takes; letters show in capitals.
inline constexpr const char* HexFieldChars = "0123456789ABCDEFabcdef";
// Makes an input line a hexadecimal field.
void MakeHexField(InputLine& line);

// The save range: two hexadecimal fields, "Od adresy (hex): " and "Do adresy
// (hex): ", 260 x 120 pixels around the screen's centre. OK is refused, with a
// message, while the range does not lie inside the buffer (0000-1FFF, the last
// address not below the first), so the user can put it right.
class AddressRangeDialog : public Dialog {
public:
    static constexpr int Width = 260;
    static constexpr int Height = 120;
    static constexpr int AddressDigits = 4;

    AddressRangeDialog();

    // An OK whose range the buffer cannot give keeps the dialog open.
    bool Valid(uint16_t command) override;

    InputLine* FromLine; // the first address; owned by the dialog
    InputLine* ToLine;   // the last address
};

// Shows the input box with the prompt (a CR puts the rest right of the field) over
// a hexadecimal field of at most maxLength digits holding `text`, and writes the
// edited text back (also on Cancel). `accept`, when given, may refuse an OK (it
// tells the user why itself); the box then stays open. Returns CmOK or CmCancel.
uint16_t AskHex(const std::string& prompt, std::string& text, int maxLength,
                std::function<bool(const std::string&)> accept = {});

// Shows the address range dialog with the two texts and writes both back (also on
// Cancel). Returns the command that ended it.
uint16_t AskAddressRange(std::string& first, std::string& last);

// The value of a hexadecimal field's text, blanks around it ignored.
int HexFieldValue(const std::string& text);
// The title of the buffer window for a loaded file: its path in the code page of
// the screen; a path longer than a title holds keeps its end, after "...".
inline constexpr size_t MaxFileTitle = 79;
std::string FileWindowTitle(const std::string& path);
// A save name gets the extension when its file name (after the last "/") has no dot.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

// 1002 CmOpenBinary (hex false) and 1003 CmOpenHex (hex true). The loaded file
// stays in the buffer only when BUFFER.TMP could be rewritten from it; otherwise
// the buffer, BUFFER.TMP and the window keep the old contents, and the user is
// told that the file was not loaded.
void OpenBufferCommand(bool hex);
// 1004 CmSaveBinary and 1005 CmSaveHex.
void SaveBufferCommand(bool hex);
// 1015 CmFillBuffer. With BufferAlwaysShown the fill, like an open, stands only
// once BUFFER.TMP shows it.
void FillBufferCommand();
// 1016 CmShowBuffer; also the start-up shows the buffer with it.
void ShowBufferCommand();
