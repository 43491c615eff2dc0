// The resource compiler's translations of the text sources under resources/ into
// the stored forms of the resource file's objects. Each returns false and says
// where and why when its source is wrong; nothing half-made is returned then.
#pragma once

#include "resfile/ResourceFile.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ResourceCompiler {
public:
    // strings.txt: one text a line, `NUMBER<TAB>"TEXT"`, in UTF-8. The quotes keep
    // leading and trailing spaces visible. Escapes: \r (CR, a message line break),
    // \n, \t, \\, \", and \xNN for a raw byte of the code page. Lines starting with
    // '#' and empty lines are ignored. Texts are converted to the Kamenický code
    // page; a character it lacks is an error.
    static bool ParseStrings(std::string_view source, std::map<uint16_t, std::string>& texts, std::string& error);
    // The stored form of a string list (type 52): consecutive numbers form one run.
    static std::vector<uint8_t> ComposeStringList(const std::map<uint16_t, std::string>& texts);

    // palettes.txt: rows 1000-1024, each `ROW  15 hex digits | 15 | 15` for the
    // schemes mono, grey, colour, or `ROW  empty`. Gives the 1200 bytes of type 999.
    static bool ParsePalettes(std::string_view source, std::vector<uint8_t>& tables, std::string& error);

    // adapters.txt: `DRIVER MODE WIDTH HEIGHT BIOSh` rows. Gives the stored form of
    // type 998.
    static bool ParseAdapters(std::string_view source, std::vector<uint8_t>& driverSet, std::string& error);

    // icons/<key>.txt: '#' comments, sections "[mono]", "[grey]", "[colour]", each
    // followed by 32 lines of 32 pixels (hex digit = colour, '.' = 0). Mono uses
    // only 0 and F, grey only 0, 7, 8 and F. Gives the stored form of type 990.
    static bool ParseIcon(std::string_view source, std::vector<uint8_t>& icon, std::string& error);
    // One 32 x 32 picture (colours 0-15, row by row) in the BGI image layout.
    static std::vector<uint8_t> IconImage(std::span<const uint8_t, 32 * 32> pixels);

    // A font item (types 994-997): 16-bit size, then the data.
    static bool ComposeFont(std::span<const uint8_t> data, std::vector<uint8_t>& font, std::string& error);

    // The keys of the 13 toolbar and animation icons.
    static const std::vector<std::string>& IconKeys();
};
