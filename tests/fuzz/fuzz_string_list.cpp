// The street file's line splitting (TStringList::SetText and SplitLines) against a reference built
// the other way round: every CR LF, then every lone CR, becomes LF, and the text is cut at each LF.

#include "directory/string_list.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> ReferenceLines(std::string_view bytes) {
    std::string text(bytes.substr(0, bytes.find('\0')));
    std::string unified;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            unified += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            unified += text[i];
        }
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < unified.size(); ++i) {
        if (unified[i] == '\n') {
            lines.push_back(unified.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < unified.size())
        lines.push_back(unified.substr(start));  // a last line without a break
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> expected = ReferenceLines(bytes);

    TStringList list;
    list.Add("left over");
    list.SetText(bytes);
    FUZZ_CHECK(list.Count() == static_cast<int>(expected.size()));
    for (int i = 0; i < list.Count(); ++i)
        FUZZ_CHECK(list.Strings(i) == expected[static_cast<std::size_t>(i)]);

    // The offsets SplitLines hands out lie inside the text and name the same lines.
    std::size_t k = 0;
    std::size_t previousEnd = 0;
    SplitLines(bytes, [&](std::size_t begin, std::size_t length) {
        FUZZ_CHECK(begin >= previousEnd && begin <= bytes.size() && length <= bytes.size() - begin);
        FUZZ_CHECK(k < expected.size() && bytes.substr(begin, length) == expected[k]);
        previousEnd = begin + length;
        ++k;
    });
    FUZZ_CHECK(k == expected.size());
    return 0;
}
