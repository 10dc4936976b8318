#include "directory/string_list.h"

#include "directory/exceptions.h"
#include "directory/file_io.h"

#include <cerrno>

void TStringList::Add(std::string_view s) {
    spans_.push_back({text_.size(), s.size()});
    text_.append(s);
}

void TStringList::Clear() {
    text_.clear();
    spans_.clear();
}

void TStringList::SetText(std::string_view bytes) {
    std::string text;
    std::vector<TSpan> spans;
    SplitLines(bytes, [&](std::size_t begin, std::size_t length) { spans.push_back({begin, length}); });
    std::size_t end = spans.empty() ? 0 : spans.back().Begin + spans.back().Length;
    text.assign(bytes.substr(0, end));
    text_ = std::move(text);
    spans_ = std::move(spans);
}

void TStringList::LoadFromFile(const std::string& fileName, std::string_view shownName) {
    TFileHandle file(fileName, fmOpenRead);
    LoadFromFile(file, shownName.empty() ? std::string_view(fileName) : shownName);
}

void TStringList::LoadFromFile(const TFileHandle& file, std::string_view name) {
    if (!file.IsOpen())
        throw EFOpenError(name, errno);
    // A file whose end cannot be found cannot be read whole: an open error, not an empty list.
    std::int64_t size = file.Size();
    if (size < 0)
        throw EFOpenError(name);
    std::string bytes;
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        std::int64_t got = FileRead(file.Get(), bytes.data(), bytes.size());
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    SetText(bytes);
}
