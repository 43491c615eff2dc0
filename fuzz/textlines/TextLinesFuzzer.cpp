// The text viewer's document as outside input: a file of arbitrary bytes read into
// lines, compared with a plain reference split. A line ends at CR LF, CR or LF; a
// last line without a line end counts, a final line end starts no other line;
// lines are cut to the longest a line may be; bytes stay as they are.
#include "platform/ScratchDirectory.h"
#include "windows/TextDocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The plain reference split, compared line by line with what the document read
// (without building lines of its own: the comparison is most of a pass).
bool MatchesReferenceSplit(std::string_view text, const std::vector<std::string>& lines)
{
    size_t count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (count < static_cast<size_t>(TextDocument::MaxLines)) {
            if (count >= lines.size() ||
                lines[count] != text.substr(start, std::min(end - start, TextDocument::MaxLineLength)))
                return false;
            ++count;
        }
        start = end + 1;
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return count == lines.size();
}

// The file lies in a directory of the target's own, in memory, removed at exit.
const std::string& FileName()
{
    static const ScratchDirectory scratch("vel52-fuzz-textlines", ScratchDirectory::Place::Memory);
    static const std::string name = scratch.File("INPUT.TXT");
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& fileName = FileName();
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TextDocument document(fileName, TextDocument::ModeRead, 0);
    if (!document.Opened() || !MatchesReferenceSplit(text, document.Lines))
        std::abort();
    for (int32_t n = 0; n <= document.LineCount() + 1; ++n)
        if (document.GetLine(n) !=
            (n >= 1 && n <= document.LineCount() ? document.Lines[static_cast<size_t>(n - 1)] : ""))
            std::abort();
    // An edit of a line past the end appends empty lines up to it and cuts the text.
    const int32_t beyond = document.LineCount() + 2;
    if (!document.SetLine(std::string(text), beyond) || document.LineCount() != beyond ||
        document.GetLine(beyond) != text.substr(0, TextDocument::MaxLineLength) ||
        !document.GetLine(beyond - 1).empty())
        std::abort();
    return 0;
}
