#pragma once
// The browser's two windows as the entry makes them, for the entry, the tests and the benchmarks:
// the main window first (its start loads the directory), then the search dialog from the main
// window's streets, tied to it. The globals Form1 and FindForm point at them while they live.

#include <filesystem>

class TBrowserWindows {
public:
    TBrowserWindows() = default;
    // The dialog goes first, while the directory it was filled from is still in place.
    ~TBrowserWindows();
    TBrowserWindows(const TBrowserWindows&) = delete;
    TBrowserWindows& operator=(const TBrowserWindows&) = delete;

    // Makes both windows, not yet shown, the main window on the directory of folder (empty: the
    // current folder). What a window's start raises passes on; a window made before it stays, and
    // goes with this object.
    void Create(const std::filesystem::path& folder = {});
};
