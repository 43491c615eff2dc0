// Names typed into the file dialog as outside input: the rule for a name that may be
// chosen agrees with a plain statement of it (not blank, no NUL byte, a last part
// after the final "/" that is neither empty nor "." nor ".."), and the directory
// line of any path is painted at its fixed width.
#include "services/FileDialog.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool ReferenceValid(std::string_view name)
{
    if (name.find('\0') != std::string_view::npos)
        return false;
    if (name.find_first_not_of(' ') == std::string_view::npos)
        return false; // blank
    const size_t slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return !last.empty() && last != "." && last != "..";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (FileDialog::IsValidFileName(name) != ReferenceValid(name))
        std::abort();
    if (FileDialog::DirectoryLine(name).size() != 31)
        std::abort();
    return 0;
}
