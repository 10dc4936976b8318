#include "cli/directory_args.h"

#include "cli/terminal.h"
#include "directory/exceptions.h"
#include "directory/win1251.h"
#include "output/quoted_input.h"

#include <cstdio>
#include <sys/stat.h>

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

std::string OpenErrorMessage(const std::string& dir, std::string_view fileName, int error) {
    return ExceptionDisplayText(EFOpenError(EscapedText(DataFilePath(dir, fileName)), error).Message());
}

bool LoadDirectoryShowingErrors(TDirectoryStore& store, const std::string& dir) {
    try {
        store.LoadDirectory(dir);
        return true;
    } catch (const EFOpenError& e) {
        // The store names the file as it opened it, with the folder: quoted for the terminal here.
        Message(OpenErrorMessage({}, e.FileName(), e.Error()));
    } catch (const Exception& e) {
        ShowError(e);
    }
    return false;
}

std::vector<int> StreetItems(const TStringList& streets, std::string_view name, TStreetMatch match,
                             TStreetItems items) {
    std::vector<int> found;
    const std::string wanted = FoldCase(name);
    for (int i = 0; i < streets.Count(); ++i) {
        const std::string line = FoldCase(streets[i]);
        if (match == TStreetMatch::Whole ? line == wanted : line.find(wanted) != std::string::npos) {
            found.push_back(i);
            if (items == TStreetItems::First)
                break;
        }
    }
    return found;
}
