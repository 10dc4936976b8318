#pragma once
// The run-time layer's list of texts: unsorted, additions at the end, duplicates and empty texts
// kept, entries counted from 0. The texts are bytes; nothing converts them. All entries live in one
// buffer, so a file of millions of short lines costs two offsets a line, not a string object each.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TFileHandle;

class TStringList {
public:
    int Count() const { return static_cast<int>(spans_.size()); }
    // Entry i, 0-based; the caller keeps i inside 0 to Count() - 1.
    std::string_view Strings(int i) const {
        const TSpan& s = spans_[static_cast<std::size_t>(i)];
        return std::string_view(text_).substr(s.Begin, s.Length);
    }
    std::string_view operator[](int i) const { return Strings(i); }

    void Add(std::string_view s);
    void Clear();

    // Replaces the contents with the lines of bytes (see SetText).
    void SetText(std::string_view bytes);
    // Replaces the contents with the lines of a file. Throws EFOpenError("Cannot open file <shownName>")
    // when the file cannot be opened or its end cannot be found, leaving the list as it was;
    // shownName defaults to fileName.
    void LoadFromFile(const std::string& fileName, std::string_view shownName = {});
    // The same for a file already opened (a handle of -1: not opened), named shownName.
    void LoadFromFile(const TFileHandle& file, std::string_view shownName);

private:
    struct TSpan {
        std::size_t Begin;
        std::size_t Length;
    };
    std::string text_;
    std::vector<TSpan> spans_;
};

// Splits a text into lines: a NUL or the end ends the text; a line runs to the first CR, LF or end
// of text; after it one CR, then one LF, is skipped. So CR LF, CR and LF each end one line, LF CR
// ends a line and then an empty one, a last line without a break counts and a break at the very end
// adds no line. Calls add(begin, length) for each line, offsets into bytes.
template <class AddLine>
void SplitLines(std::string_view bytes, AddLine&& add) {
    std::size_t end = bytes.find('\0');
    if (end == std::string_view::npos)
        end = bytes.size();
    std::size_t pos = 0;
    while (pos < end) {
        std::size_t stop = pos;
        while (stop < end && bytes[stop] != '\r' && bytes[stop] != '\n')
            ++stop;
        add(pos, stop - pos);
        pos = stop;
        if (pos < end && bytes[pos] == '\r')
            ++pos;
        if (pos < end && bytes[pos] == '\n')
            ++pos;
    }
}
