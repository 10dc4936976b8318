#pragma once
// How an output folder holds its sets of five files: the names that the set switch writes and that
// every reader resolves. Each of the five names in the folder is a symbolic link to
// .phonebook/current/NAME; .phonebook/current links to one complete set, .phonebook/set.XXXXXX.

#include <string>
#include <string_view>

// The hidden folder inside an output folder that holds its sets of five files.
inline constexpr const char* kSetsFolder = ".phonebook";
// The link in kSetsFolder to the set every name shows.
inline constexpr const char* kCurrentSet = "current";
// kCurrentSet seen from the output folder.
inline constexpr const char* kCurrentSetPath = ".phonebook/current";
// The start of every set folder's name.
inline constexpr std::string_view kSetPrefix = "set.";
// A file in kSetsFolder that says this program made it: a folder of that name without it is the
// user's, and is never written into.
inline constexpr const char* kSetsMarker = "made-by-phonebook-cli";

// What the name in the output folder links to: .phonebook/current/NAME.
inline std::string SetLinkTarget(std::string_view name) {
    return std::string(kCurrentSetPath) + "/" + std::string(name);
}
