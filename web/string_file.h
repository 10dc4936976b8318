#pragma once
// A stream whose writes land in a string: the listings write to a stream, and an answer over HTTP
// is made of their bytes.

#include <cstdio>
#include <string>

class TStringFile {
public:
    TStringFile();
    ~TStringFile();
    TStringFile(const TStringFile&) = delete;
    TStringFile& operator=(const TStringFile&) = delete;

    // Null when the stream could not be made.
    std::FILE* File() const { return file_; }
    // What was written and flushed; the caller may take bytes off its front.
    std::string& Text() { return text_; }

private:
    std::string text_;
    std::FILE* file_ = nullptr;
};
