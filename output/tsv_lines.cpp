#include "output/tsv_lines.h"

TTsvLines::TTsvLines(const TDirectoryStore& store) : store_(store), names_(store.Names()) {
    // Only the first kMaxStreets lines can be a record's street; kept decoded are those of a
    // street's length, as long as they take little memory.
    constexpr int kLines = kMaxStreets;
    constexpr std::size_t kLongestKept = 256;
    constexpr std::size_t kKeptBytes = std::size_t{1} << 20;
    const TStringList& streets = store.Streets();
    const int count = std::min(streets.Count(), kLines);
    lines_.assign(static_cast<std::size_t>(count), TLine{});
    std::string buffer;
    for (int i = 0; i < count && decoded_.size() < kKeptBytes; ++i) {
        const std::string_view line = streets[i];
        if (line.size() > kLongestKept)
            continue;
        buffer.resize(TOutputBuffer::DecodeRoom(line.size()));
        const auto length =
            static_cast<std::size_t>(TOutputBuffer::Decode(buffer.data(), line) - buffer.data());
        lines_[static_cast<std::size_t>(i)] = {decoded_.size(), length, true};
        decoded_.append(buffer.data(), length);
    }
    // A kept line is copied kCopyStep bytes at a time, the last step reaching past its end.
    decoded_.append(kCopyStep, '\0');
}

void TTsvLines::PutSlowly(TOutputBuffer& out, const TAddressRecord& record) const {
    const TRecordTexts row(store_, record);
    PutRow(out, TListFormat::Tsv, row);
}
