#pragma once
// The one set of five data files a load reads. A folder written by build shows its files through
// links into .phonebook/current, which a later build turns to a new set at any moment: each name
// opened through the folder could come from another edition. TDirectorySet resolves "current"
// once, keeps the set's folder open and opens every name of the set relative to it, so all five
// files come from one edition. It holds a shared lock on that set for as long as it is open; a
// build removes an old set only while it can lock it exclusively, so a set being read stays.
// Names that are not build's links (plain files, or links of the user's own) open as paths in the
// folder, as they always have.

#include <filesystem>

class TDirectorySet {
public:
    TDirectorySet() = default;
    ~TDirectorySet() { Close(); }
    TDirectorySet(const TDirectorySet&) = delete;
    TDirectorySet& operator=(const TDirectorySet&) = delete;

    // Resolves the set of folder (empty: the current directory). Never throws: a folder that
    // cannot be opened leaves every file unopenable.
    void Open(const std::filesystem::path& folder);
    void Close();

    // A handle of the data file name as FileOpen gives it (a regular file, or -1).
    int OpenFile(const char* name) const;

private:
    int folder_ = -1;  // the folder the names are in
    int set_ = -1;     // the set "current" linked to when it was resolved, locked shared; -1: none
};
