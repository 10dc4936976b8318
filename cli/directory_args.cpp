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

bool LoadDirectoryShowingErrors(TDirectoryStore& store, const std::string& dir) {
    try {
        store.LoadDirectory(dir);
        return true;
    } catch (const Exception& e) {
        // The store names the file as it opened it, with the folder: quoted for the terminal.
        Message(LoadErrorMessage(e));
    }
    return false;
}
