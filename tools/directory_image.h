#pragma once
// A directory made in memory (by build or sample) and its writing as the five data files.

#include "directory/address_record.h"

#include <filesystem>
#include <string>
#include <vector>

struct TDirectoryImage {
    std::vector<TAddressRecord> Records;  // in file order
    std::string Names;                    // the whole of Address.dbn
    std::vector<std::string> Streets;     // line k is street number k + 1
};

// Sorts the two index files and writes all five files into folder (made when missing). Each file
// is written under a temporary name in folder and renamed into place only when all five are
// complete, so a failed or interrupted run leaves the previous files as they were. Throws
// Exception with the reason when a file cannot be written; the temporary files are removed then.
void SaveDirectoryImage(const std::filesystem::path& folder, const TDirectoryImage& image);
