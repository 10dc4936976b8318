#include "tools/cli_directory.h"

#include "directory/exceptions.h"
#include "directory/win1251.h"
#include "tools/quoted_input.h"

#include <array>
#include <cstdio>
#include <sys/stat.h>

// Messages may name a folder or a text from the command line: nothing of them acts on the terminal.
void Message(const std::string& text) {
    std::fputs(TerminalSafe(text).c_str(), stderr);
    std::fputc('\n', stderr);
}

std::string ShownPath(const std::string& dir, std::string_view fileName) {
    if (dir.empty())
        return std::string(fileName);
    return dir + (dir.back() == '/' ? "" : "/") + std::string(fileName);
}

bool CheckDirArgument(const std::string& dir) {
    if (dir.empty())
        return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        Message("No such folder: " + EscapedText(dir));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        Message("Not a folder: " + EscapedText(dir));
        return false;
    }
    return true;
}

bool LoadDirectoryShowingErrors(TDirectoryStore& store, const std::string& dir) {
    try {
        store.LoadDirectory(dir);
        return true;
    } catch (const EFOpenError& e) {
        // The store names the file as the browser shows it, bare; here the user gave the folder.
        std::string text = e.Message();
        for (const char* name : {kRecordsFile, kNamesFile, kStreetsFile})
            if (text == EFOpenError(name).Message())
                text = EFOpenError(EscapedText(ShownPath(dir, name))).Message();
        Message(ExceptionDisplayText(text));
    } catch (const Exception& e) {
        Message(ExceptionDisplayText(e.Message()));
    }
    return false;
}

std::string FoldCase(std::string_view bytes) {
    static const std::array<char, 256> capitals = [] {
        std::array<char, 256> table{};
        for (int b = 0; b < 256; ++b) {
            table[static_cast<std::size_t>(b)] = static_cast<char>(b);
            char16_t upper = UpperChar(Win1251ToUnicode(static_cast<unsigned char>(b)));
            if (std::optional<std::string> byte = Utf16ToWin1251(std::u16string_view(&upper, 1)))
                table[static_cast<std::size_t>(b)] = (*byte)[0];
        }
        return table;
    }();
    std::string folded(bytes);
    for (char& c : folded)
        c = capitals[static_cast<unsigned char>(c)];
    return folded;
}
