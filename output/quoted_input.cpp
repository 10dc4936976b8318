#include "output/quoted_input.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at the start of text and its code point; 0 when the bytes
// there are not one (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
std::size_t Utf8Sequence(std::string_view text, char32_t& code) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) {
        code = b0;
        return 1;
    }
    std::size_t length;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, code = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, code = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, code = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// quote: the text is input (backslashes doubled, line breaks escaped); otherwise it is a message of
// our own whose line breaks and backslashes stand.
void AppendEscaped(std::string& out, std::string_view text, std::size_t limit, bool quote = true) {
    std::size_t characters = 0;
    char code[16];
    while (!text.empty()) {
        if (characters == limit) {
            out += "…";
            return;
        }
        ++characters;
        char32_t c = 0;
        const std::size_t length = Utf8Sequence(text, c);
        if (length == 0) {
            std::snprintf(code, sizeof code, "\\x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(text[0])));
            out += code;
            text.remove_prefix(1);
            continue;
        }
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += quote ? "\\n" : "\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += quote ? "\\\\" : "\\";
        else if (c < 0x20 || c == 0x7F) {
            std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(c));
            out += code;
        } else if (c >= 0x80 && c <= 0x9F) {
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
            out += code;
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
}

}  // namespace

std::string EscapedText(std::string_view text) {
    std::string out;
    AppendEscaped(out, text, std::string_view::npos);
    return out;
}

std::string QuotedInput(std::string_view text, std::size_t limit) {
    std::string out;
    AppendEscaped(out, text, limit);
    return out;
}

std::string TerminalSafe(std::string_view message) {
    std::string out;
    AppendEscaped(out, message, std::string_view::npos, false);
    return out;
}

std::string ShownConvertError(std::string_view message) {
    constexpr std::string_view tail = "' is not a valid integer value";
    if (message.size() <= tail.size() || message.front() != '\'' || !message.ends_with(tail))
        return TerminalSafe(message);
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "'" + std::string.
    std::string shown(1, '\'');
    shown += QuotedInput(message.substr(1, message.size() - 1 - tail.size()));
    shown += tail;
    return shown;
}

std::string ShownUsageMessage(std::string_view message, const std::vector<std::string>& arguments) {
    // The texts to replace, longest first, so an argument is replaced before a value inside it.
    std::vector<std::string_view> quoted;
    for (const std::string& a : arguments) {
        std::string_view whole(a);
        quoted.push_back(whole);
        if (std::size_t eq = whole.find('='); eq != std::string_view::npos)
            quoted.push_back(whole.substr(eq + 1));
    }
    std::erase_if(quoted, [](std::string_view q) { return q.empty() || QuotedInput(q) == q; });
    std::sort(quoted.begin(), quoted.end(),
              [](std::string_view a, std::string_view b) { return a.size() > b.size(); });

    std::string out;
    std::size_t plain = 0;  // start of the text not yet copied
    for (std::size_t pos = 0; pos < message.size();) {
        auto hit = std::find_if(quoted.begin(), quoted.end(),
                                [&](std::string_view q) { return message.substr(pos).starts_with(q); });
        if (hit == quoted.end()) {
            ++pos;
            continue;
        }
        AppendEscaped(out, message.substr(plain, pos - plain), std::string_view::npos, false);
        AppendEscaped(out, *hit, kQuotedInputLimit);
        pos += hit->size();
        plain = pos;
    }
    AppendEscaped(out, message.substr(plain), std::string_view::npos, false);
    return out;
}
