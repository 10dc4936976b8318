#pragma once
// Buffered writing to a stream: a listing of millions of lines goes out in blocks of 256 KB. A pipe
// it writes to is first made to hold four blocks, so that the reader at the other end takes one
// while the next are made: a block larger than the pipe leaves both sides waiting in turn, and a
// small block into a large pipe wakes the reader as often as into a small one. The row "blocks of
// 256 KB and a pipe of 1 MB" of bench/README.md measures it.

#include "directory/win1251.h"
#include "output/shown_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// The byte shuffle of SSSE3 decodes a name eight bytes at a time; a build for any other processor
// decodes it a byte at a time.
#if defined(__x86_64__) && defined(__GNUC__)
#define PHONEBOOK_SHUFFLE_DECODE 1
#else
#define PHONEBOOK_SHUFFLE_DECODE 0
#endif

class TOutputBuffer {
public:
    static constexpr std::size_t kCapacity = std::size_t{256} << 10;
    static constexpr std::size_t kPipeBytes = 4 * kCapacity;

    explicit TOutputBuffer(std::FILE* stream) : stream_(stream), buffer_(new char[kCapacity]) {
        GrowPipe(stream);
    }
    ~TOutputBuffer() { Flush(); }
    TOutputBuffer(const TOutputBuffer&) = delete;
    TOutputBuffer& operator=(const TOutputBuffer&) = delete;

    void Put(char c) {
        if (used_ == kCapacity)
            WriteOut();
        buffer_[used_++] = c;
    }
    void Put(std::string_view text) {
        while (!text.empty()) {
            if (used_ == kCapacity)
                WriteOut();
            const std::size_t n = std::min(text.size(), kCapacity - used_);
            std::memcpy(buffer_.get() + used_, text.data(), n);
            used_ += n;
            text.remove_prefix(n);
        }
    }
    // Windows-1251 bytes decoded for the terminal, as shown (ShownByte).
    void PutWin1251(std::string_view bytes) {
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        std::size_t n = bytes.size();
        // The usual text fits the room left; a longer one goes a piece at a time.
        while (n > 0) {
            std::size_t piece = std::min(n, kPiece);
            if (kCapacity - used_ < kRoomPerByte * piece + kSlack)
                WriteOut();
            char* out = Decode(buffer_.get() + used_, in, piece);
            used_ = static_cast<std::size_t>(out - buffer_.get());
            in += piece;
            n -= piece;
        }
    }
    // Room for n bytes (n up to kCapacity) at the end of the buffer, for a caller that writes a
    // whole line at once and then gives the end of what it wrote to Commit.
    char* Reserve(std::size_t n) {
        if (kCapacity - used_ < n)
            WriteOut();
        return buffer_.get() + used_;
    }
    void Commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    // The room Decode needs for n bytes.
    static constexpr std::size_t DecodeRoom(std::size_t n) { return kRoomPerByte * n + kSlack; }
    // Decodes n bytes as PutWin1251 does to out, which has DecodeRoom(n) bytes of room; gives the end.
    static char* Decode(char* out, std::string_view bytes) {
        return Decode(out, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }

    // Decodes as Decode does the bytes of text up to its first NUL, reading no more than limit of
    // them; out has DecodeRoom(limit) bytes of room. Gives the end of out, and in length the count
    // of bytes before the NUL (limit when none came): a name is decoded in the same pass that
    // finds its end. Where the processor has SSSE3's byte shuffle, eight letters at a time.
    static char* DecodeToNul(char* out, const char* text, std::size_t limit, std::size_t& length) {
#if PHONEBOOK_SHUFFLE_DECODE
        if (kHaveShuffle)
            return DecodeToNulShuffled(out, text, limit, length);
#endif
        return DecodeToNulPortable(out, text, limit, length);
    }
    // The same, a byte at a time where a word of eight is not all printable ASCII: what a
    // processor without the shuffle runs, and what the shuffle is held to.
    static char* DecodeToNulPortable(char* out, const char* text, std::size_t limit, std::size_t& length) {
        const auto* in = reinterpret_cast<const unsigned char*>(text);
        const std::uint32_t* table = Table().entries.data();
        std::size_t k = 0;
        while (limit - k >= 8) {
            std::uint64_t w;
            std::memcpy(&w, in + k, 8);
            if (PrintableAscii(w)) {
                std::memcpy(out, &w, 8);
                out += 8;
                k += 8;
                continue;
            }
            const std::size_t nul = FirstNul(w);
            for (const std::size_t stop = k + nul; k < stop; ++k)
                out = PutOne(out, table[in[k]]);
            if (nul < 8) {
                length = k;
                return out;
            }
        }
        return DecodeTailToNul(out, in, k, limit, length);
    }

    // Writes what is buffered and flushes the stream.
    void Flush() {
        WriteOut();
        std::fflush(stream_);
    }
    // True when every write so far reached the stream.
    bool Good() const { return !std::ferror(stream_); }

private:
    // A byte becomes at most 3 bytes of UTF-8, and each is stored as a word of 4.
    static constexpr std::size_t kRoomPerByte = 3;
    static constexpr std::size_t kSlack = 8;
    static constexpr std::size_t kPiece = 4096;
    static_assert(kRoomPerByte * kPiece + kSlack <= kCapacity, "a piece of text must fit an empty buffer");

    // The UTF-8 of every byte, made once from the decoding of the core: up to three bytes in the
    // low bytes of a word, their count in the high byte.
    struct TDecodeTable {
        std::array<std::uint32_t, 256> entries{};
        TDecodeTable() {
            for (int b = 0; b < 256; ++b) {
                const std::string one = Win1251ToUtf8(std::string(1, ShownByte(static_cast<char>(b))));
                std::uint32_t e = 0;
                for (std::size_t k = 0; k < one.size() && k < 3; ++k)
                    e |= static_cast<std::uint32_t>(static_cast<unsigned char>(one[k])) << (8 * k);
                entries[static_cast<std::size_t>(b)] = e | static_cast<std::uint32_t>(one.size()) << 24;
            }
        }
    };
    // Made before main, not on first use: a guard tested on every call of a decoding cost a
    // listing of everything a twentieth of its time.
    static inline const TDecodeTable table_{};
    static const TDecodeTable& Table() { return table_; }

#if PHONEBOOK_SHUFFLE_DECODE
    static const bool kHaveShuffle;
    static char* DecodeToNulShuffled(char* out, const char* text, std::size_t limit, std::size_t& length);
#endif

    static constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    // The index of the first NUL of the eight bytes, 8 when there is none. The lowest byte the
    // test marks is the first NUL; a byte above it may be marked without being one.
    static std::size_t FirstNul(std::uint64_t w) {
        const std::uint64_t nul = (w - 0x0101010101010101u) & ~w & kHighBits;
        return nul ? static_cast<std::size_t>(std::countr_zero(nul)) / 8 : 8;
    }
    // The bytes from k to the NUL or to limit, fewer than eight, one at a time.
    static char* DecodeTailToNul(char* out, const unsigned char* in, std::size_t k, std::size_t limit,
                                 std::size_t& length) {
        const std::uint32_t* table = Table().entries.data();
        for (; k < limit && in[k] != 0; ++k)
            out = PutOne(out, table[in[k]]);
        length = k;
        return out;
    }
    // Eight printable ASCII bytes (digits, spaces, Latin letters) are their own UTF-8.
    static bool PrintableAscii(std::uint64_t w) {
        return (w & kHighBits) == 0 && ((w + 0x6060606060606060u) & kHighBits) == kHighBits;
    }
    // One byte's entry: a store of a whole word, and the end moves by the length its high byte gives.
    static char* PutOne(char* out, std::uint32_t entry) {
        std::memcpy(out, &entry, 4);
        return out + (entry >> 24);
    }

    // Decodes n bytes to out, which has room for kRoomPerByte * n + kSlack bytes; gives the end.
    static char* Decode(char* out, const unsigned char* in, std::size_t n) {
        const std::uint32_t* table = Table().entries.data();
        std::size_t k = 0;
        while (k < n) {
            if (n - k >= 8) {
                std::uint64_t w;
                std::memcpy(&w, in + k, 8);
                if (PrintableAscii(w)) {
                    std::memcpy(out, &w, 8);
                    out += 8;
                    k += 8;
                    continue;
                }
            }
            // Otherwise byte by byte up to the next eight.
            const std::size_t stop = std::min(n, k + 8);
            for (; k < stop; ++k)
                out = PutOne(out, table[in[k]]);
        }
        return out;
    }

    // Makes a pipe behind the stream hold kPipeBytes, where the system allows it; any other stream
    // is left as it is.
    static void GrowPipe(std::FILE* stream);

    void WriteOut() {
        if (used_ > 0)
            std::fwrite(buffer_.get(), 1, used_, stream_);
        used_ = 0;
    }

    std::FILE* stream_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};
