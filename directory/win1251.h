#pragma once
// Windows-1251, the directory's text encoding. Data stay bytes; a text is decoded only where it
// meets a widget or the terminal, and a typed text is encoded before it is compared byte for byte.

#include <optional>
#include <string>
#include <string_view>

// The character of one byte; the one unassigned byte, 0x98, is U+FFFD.
char16_t Win1251ToUnicode(unsigned char byte);

std::u16string Win1251ToUtf16(std::string_view bytes);
std::string Win1251ToUtf8(std::string_view bytes);
// Appends one character, a code point of up to 21 bits, as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Encodes a text; nullopt when a character has no Windows-1251 byte (such a text can match no
// record, so it is never replaced by a byte that could). Invalid UTF-8 counts as such a character.
std::optional<std::string> Utf16ToWin1251(std::u16string_view text);
// Whether a text is encoded as it stands or with each character turned into its capital first
// (UpperChar), as the dialog's name and house fields make it.
enum class TLetters { AsTyped, Capitals };
std::optional<std::string> Utf8ToWin1251(std::string_view text, TLetters letters = TLetters::AsTyped);

// The capital of a character, as a field that turns letters into capitals makes it: one character
// to one, and a character whose capital Windows-1251 cannot hold stays as it is.
char16_t UpperChar(char16_t c);
std::u16string UpperText(std::u16string_view text);

// Windows-1251 bytes with every letter as its capital, one character to one: two texts equal under
// it are equal as the dialog's street box compares them, ignoring case.
std::string FoldCase(std::string_view bytes);

std::u16string Utf8ToUtf16(std::string_view text, bool* valid = nullptr);

// Whether text is UTF-8 as Utf8ToUtf16 reads it, but for its end, which may cut a character (a
// text that arrives in pieces): the count of that character's bytes goes to cut, else 0.
bool IsUtf8Prefix(std::string_view text, std::size_t& cut);
