#pragma once
// The one set of five data files a load reads. A folder written by build shows its files through
// links into .phonebook/current, which a later build turns to a new set at any moment: each name
// opened through the folder could come from another edition. TDirectorySet resolves "current"
// once, keeps the set's folder open and opens every name of the set relative to it, so all five
// files come from one edition. It holds a shared lock on that set for as long as it is open; a
// build removes an old set only while it can lock it exclusively, so a set being read stays.
// Names that are not build's links (plain files, or links of the user's own) open as paths in the
// folder.
//
// Each of the five files is opened once, when the set is opened, and kept open: a plain folder's
// names become links to a new set at its first build, so an index file opened by name at a later
// sort would be the next edition's. A sort reads the file the load opened, from its start.

#include "format/record_layout.h"

#include <array>
#include <filesystem>

class TDirectorySet {
public:
    TDirectorySet() = default;
    ~TDirectorySet() { Close(); }
    TDirectorySet(const TDirectorySet&) = delete;
    TDirectorySet& operator=(const TDirectorySet&) = delete;

    // Resolves the set of folder (empty: the current directory) and opens its five files. Never
    // throws: a folder that cannot be opened leaves every file unopenable.
    void Open(const std::filesystem::path& folder);
    void Close();

    // A handle of the data file name, one of kDataFiles, at the start of the file the set opened
    // (a regular file, or -1 with errno telling why, as FileOpen gives it). The caller closes it;
    // handles given for the same file share its position, so they are read one after the other.
    int OpenFile(const char* name) const;
    // Whether the file the set opened for name is a file of a set build made. Such a file is
    // never written again: a new edition is a new set.
    bool InSet(const char* name) const;

private:
    // A file that was not there when the set was opened: opened now only while the folder still
    // shows the records file the set opened, so it comes from the same edition. -1 otherwise.
    int OpenLate(const char* name) const;

    int folder_ = -1;  // the folder the names are in
    int set_ = -1;     // the set "current" linked to when it was resolved, locked shared; -1: none
    std::array<int, std::size(kDataFiles)> files_{-1, -1, -1, -1, -1};
    std::array<int, std::size(kDataFiles)> errors_{};  // why a file of files_ could not be opened
    std::array<bool, std::size(kDataFiles)> inSet_{};
};
