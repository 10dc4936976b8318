// The listing's buffer: its decoding against the core's, byte for byte, at every length and
// alignment its word-at-a-time paths see, and the sizes of the writes a reader is handed.

#include "directory/win1251.h"
#include "output/output_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// What the terminal is to see: the core's decoding, a control byte as a space.
std::string Expected(std::string_view bytes) {
    std::string out;
    for (char c : bytes)
        out += static_cast<unsigned char>(c) < 32 ? std::string(" ") : Win1251ToUtf8(std::string(1, c));
    return out;
}

// A stream that records the size of every write it is handed, and the bytes.
struct TRecordingStream {
    std::string bytes;
    std::vector<std::size_t> writes;
    std::FILE* file = nullptr;

    TRecordingStream() {
        cookie_io_functions_t io{};
        io.write = [](void* self, const char* data, std::size_t n) -> ssize_t {
            auto* s = static_cast<TRecordingStream*>(self);
            s->bytes.append(data, n);
            s->writes.push_back(n);
            return static_cast<ssize_t>(n);
        };
        file = fopencookie(this, "w", io);
        std::setvbuf(file, nullptr, _IONBF, 0);  // every write of the buffer reaches the recorder as it is
    }
    ~TRecordingStream() { std::fclose(file); }
};

TEST(OutputBuffer, DecodesEveryByteAsTheCoreDoes) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    TRecordingStream s;
    {
        TOutputBuffer out(s.file);
        out.PutWin1251(all);
    }
    EXPECT_EQ(s.bytes, Expected(all));
}

TEST(OutputBuffer, EveryLengthAndAlignmentOfMixedText) {
    // Runs of printable ASCII, Cyrillic, control bytes and the three-byte characters (№, €, 0x98)
    // placed so that each starts at every offset of an eight-byte word.
    const std::string pattern =
        std::string("12-34 ABCD") + "\xC0\xFF\xA8\xB8" + "\t\n" + "\xB9\x88\x98" + "xyz.";
    TRecordingStream s;
    std::string expected;
    {
        TOutputBuffer out(s.file);
        for (std::size_t from = 0; from < pattern.size(); ++from)
            for (std::size_t n = 0; n <= 40; ++n) {
                std::string text;
                while (text.size() < from + n)
                    text += pattern;
                const std::string_view piece = std::string_view(text).substr(from, n);
                out.PutWin1251(piece);
                out.Put('|');
                expected += Expected(piece) + "|";
            }
    }
    EXPECT_EQ(s.bytes, expected);
}

// The decoding of a name up to its NUL, the shuffled one and the one a byte at a time, against the
// core's: every byte value at every place of a word, texts of letters, spaces and dots at every
// length and alignment, each with a NUL and bytes after it that must not be read as the name's, and
// limits that fall before the NUL.
TEST(OutputBuffer, DecodingUpToTheNulAgreesWithTheCore) {
    using TDecodeToNul = char* (*)(char*, const char*, std::size_t, std::size_t&);
    const TDecodeToNul ways[] = {&TOutputBuffer::DecodeToNul, &TOutputBuffer::DecodeToNulPortable};
    std::vector<std::string> texts;
    for (int b = 1; b < 256; ++b)
        for (std::size_t at = 0; at < 9; ++at)
            texts.push_back(std::string(at, '\xC9') + static_cast<char>(b) + "\xCE\xC2.");
    const std::string letters = "\xC8\xC2\xC0\xCD\xCE\xC2 \xD2.\xCF. \xE0\xFF\xEF\xF0\xA8\xB8 12-\xC0";
    for (std::size_t from = 0; from < letters.size(); ++from)
        for (std::size_t n = 0; n + from <= letters.size(); ++n)
            texts.push_back(letters.substr(from, n));
    for (const std::string& name : texts)
        for (const std::string& after :
             {std::string(), std::string("\0", 1), std::string("\0\x01\x98\t\xC0", 5)})
            for (TDecodeToNul decode : ways) {
                const std::string bytes = name + after;
                const std::size_t nameLength = std::min(name.size(), bytes.find('\0'));
                for (std::size_t limit = nameLength > 3 ? nameLength - 3 : 0; limit <= bytes.size();
                     ++limit) {
                    std::string out(TOutputBuffer::DecodeRoom(limit), '?');
                    std::size_t length = 99;
                    char* end = decode(out.data(), bytes.data(), limit, length);
                    const std::size_t expectedLength = std::min(limit, nameLength);
                    ASSERT_EQ(length, expectedLength) << limit;
                    EXPECT_EQ(std::string(out.data(), end), Expected(bytes.substr(0, expectedLength)));
                }
            }
}

TEST(OutputBuffer, LongTextsGoOutWholeInBlocksOfAtMostTheBuffer) {
    // Texts longer than the buffer, decoded and plain, between short ones.
    std::string cyrillic(300'000, '\xDF');
    for (std::size_t i = 0; i < cyrillic.size(); i += 7)
        cyrillic[i] = ' ';
    const std::string plain(600'000, 'a');
    TRecordingStream s;
    {
        TOutputBuffer out(s.file);
        out.Put("x\t");
        out.PutWin1251(cyrillic);
        out.Put('\n');
        out.Put(plain);
        out.PutWin1251("\xC0");
        out.Flush();
        EXPECT_TRUE(out.Good());
    }
    EXPECT_EQ(s.bytes, "x\t" + Expected(cyrillic) + "\n" + plain + "\xD0\x90");
    for (std::size_t n : s.writes)
        EXPECT_LE(n, TOutputBuffer::kCapacity);
    EXPECT_GE(s.writes.size(), s.bytes.size() / TOutputBuffer::kCapacity);
}

}  // namespace
