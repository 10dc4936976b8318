#pragma once
// Buffered writing to a stream: a listing of millions of lines goes out in large blocks, so its
// speed is that of the pipe or the terminal.

#include "directory/win1251.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

class TOutputBuffer {
public:
    explicit TOutputBuffer(std::FILE* stream, std::size_t capacity = std::size_t{1} << 20)
        : stream_(stream), buffer_(new char[capacity]), capacity_(capacity) {}
    ~TOutputBuffer() { Flush(); }
    TOutputBuffer(const TOutputBuffer&) = delete;
    TOutputBuffer& operator=(const TOutputBuffer&) = delete;

    void Put(char c) {
        if (used_ == capacity_)
            Flush();
        buffer_[used_++] = c;
    }
    void Put(std::string_view text) {
        if (text.size() > capacity_ - used_) {
            Flush();
            if (text.size() > capacity_) {
                std::fwrite(text.data(), 1, text.size(), stream_);
                return;
            }
        }
        std::memcpy(buffer_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }
    // A text whose control bytes (below 32) are written as spaces, so one record stays one line.
    void PutPrintable(std::string_view text) {
        for (std::size_t start = 0; start < text.size();) {
            if (used_ == capacity_)
                Flush();
            std::size_t n = std::min(text.size() - start, capacity_ - used_);
            char* out = buffer_.get() + used_;
            for (std::size_t k = 0; k < n; ++k) {
                char c = text[start + k];
                out[k] = static_cast<unsigned char>(c) < 32 ? ' ' : c;
            }
            used_ += n;
            start += n;
        }
    }
    // Windows-1251 bytes decoded for the terminal, control bytes written as spaces as above.
    void PutWin1251(std::string_view bytes) {
        static const TDecodeTable table;
        // A byte becomes at most 3 bytes, and each copy writes 4; room is made once a piece.
        constexpr std::size_t kPiece = 4096;
        for (std::size_t start = 0; start < bytes.size(); start += kPiece) {
            const std::size_t n = std::min(kPiece, bytes.size() - start);
            if (capacity_ - used_ < 4 * n)
                Flush();
            char* out = buffer_.get() + used_;
            for (std::size_t k = 0; k < n; ++k) {
                const TDecodeTable::Entry& e = table.entries[static_cast<unsigned char>(bytes[start + k])];
                std::memcpy(out, e.utf8, 4);
                out += e.length;
            }
            used_ = static_cast<std::size_t>(out - buffer_.get());
        }
    }
    void Flush() {
        if (used_ > 0)
            std::fwrite(buffer_.get(), 1, used_, stream_);
        used_ = 0;
        std::fflush(stream_);
    }
    // True when every write so far reached the stream.
    bool Good() const { return !std::ferror(stream_); }

private:
    // The UTF-8 of every byte, made once from the decoding of the core.
    struct TDecodeTable {
        struct Entry {
            char utf8[4];
            unsigned char length;
        };
        std::array<Entry, 256> entries{};
        TDecodeTable() {
            for (int b = 0; b < 256; ++b) {
                std::string one = b < 32 ? std::string(" ") : Win1251ToUtf8(std::string(1, static_cast<char>(b)));
                Entry& e = entries[static_cast<std::size_t>(b)];
                std::memcpy(e.utf8, one.data(), one.size());
                e.length = static_cast<unsigned char>(one.size());
            }
        }
    };

    std::FILE* stream_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
};
