#pragma once
// A directory image put in place as the five data files of a folder, all at once.

#include "directory/exceptions.h"
#include "format/directory_image.h"
#include "format/set_layout.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A folder the build will not write into: its .phonebook, or .phonebook/current, is not what this
// program made. Nothing was written.
class ERefusedFolder : public Exception {
public:
    using Exception::Exception;
};

// Sorts the two index files and writes all five files into folder (made when missing), so that a
// crash or a kill at any moment leaves the folder showing the whole previous set or the whole new
// one, never a mix, and touches no other file of the folder.
//
// How: each of the five names in folder is a symbolic link to .phonebook/current/NAME, and
// .phonebook/current is itself a link to one complete set, .phonebook/set.XXXXXX. A new set is
// written and made durable beside the old one; then one rename of a new link over "current" turns
// all five names to it at once, and the old sets are removed, each only when no reader holds it
// (readers lock the set they read shared, see directory/directory_set.h; one still held is left
// for a later build). Where the five names are still plain files (a folder written by hand or by
// an earlier version), they are first turned into links without changing what any name shows: the
// files are hard-linked (or copied, with their permissions and never wider ones) into a set of
// their own, "current" is pointed at it, then each name is replaced by its link. When a later step
// fails, the names and "current" are put back as they were.
//
// Nothing is followed that the build did not make: each of the five names must be missing, a
// regular file or a build's own link; .phonebook is used only when it is a real folder marked as
// made here (an unmarked one holding nothing but a build's own entries, as an earlier version left
// it, is marked and used), "current" only when it is a link to a set, and only entries of a
// build's own naming are ever removed. Anything else raises ERefusedFolder before anything is
// written, and so does a sticky folder where an entry the build would replace is another user's.
//
// step is told "sorting" and "writing" as the work goes on. Throws Exception with the reason when a
// file cannot be written, when another build is writing the same folder, when the switch itself
// fails (the old edition is in place, the new set removed), or when "current" turned out replaced
// by someone else after the switch (the new edition was written and shown).
void SaveDirectoryImage(const std::filesystem::path& folder, const TDirectoryImage& image,
                        const std::function<void(const char* step)>& step = {});
