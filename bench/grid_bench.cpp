// phonebook_grid_bench: the browser's grid with a whole directory selected, offscreen. Each figure
// is set beside the same step with a few rows, measured in the same run: a grid that draws only
// what is visible takes no longer for 4,000,000 rows than for 5.
//
//   QT_QPA_PLATFORM=offscreen phonebook_grid_bench --dir DIR [--repeat R]

#include "bench/bench_util.h"
#include "search/search.h"
#include "ui/TFindForm.h"
#include "ui/TForm1.h"
#include "ui/browser_windows.h"
#include "ui/directory_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Ctrl+Home or Ctrl+End pressed in the grid, as a user does it.
void PressCtrl(QWidget* view, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
    QApplication::sendEvent(view, &release);
}

void Row(const char* figure, double ms, const char* limit, double limitMs, const char* target) {
    std::printf("| %s | %.2f | %s | %.2f | %.2f | %s |\n", figure, ms, limit, limitMs,
                limitMs > 0 ? ms / limitMs : 0, target);
}

// The peak memory (MB) of the bare window of the same toolkit, the browser's own start: the median
// of three runs of phonebook_bare_window, which lies beside this program. 0 when it cannot be run.
double BareWindowMb(const std::string& self) {
    const std::string path = std::filesystem::path(self).parent_path() / "phonebook_bare_window";
    std::vector<double> peaks;
    for (int i = 0; i < 3; ++i) {
        std::FILE* p = ::popen(("'" + path + "' 2>/dev/null").c_str(), "r");
        long kb = 0;
        if (!p)
            return 0;
        if (std::fscanf(p, "%ld", &kb) != 1)
            kb = 0;
        if (::pclose(p) != 0 || kb <= 0)
            return 0;
        peaks.push_back(static_cast<double>(kb) * 1024 / 1e6);
    }
    return Median(peaks);
}

double FileSize(const char* name) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(name, ec);
    return ec ? 0 : static_cast<double>(n);
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = BenchClock::now();
    std::error_code selfError;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", selfError).string();
    std::string dir;
    int repeat = 11;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--dir"))
            dir = argv[i + 1];
        else if (!std::strcmp(argv[i], "--repeat"))
            repeat = std::stoi(argv[i + 1]);
    }
    if (dir.empty() || ::chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "usage: phonebook_grid_bench --dir DIR [--repeat R]\n");
        return 2;
    }
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    TBrowserWindows windows;
    windows.Create();
    Form1->show();
    QApplication::processEvents();
    // From the start of main to the window shown and painted: the platform's start, the load and
    // the first paint of the titles.
    const double shownMs = std::chrono::duration<double, std::milli>(BenchClock::now() - started).count();

    const TDirectoryStore& store = Form1->Store();
    TDirectoryGrid& grid = Form1->Grid();
    TGridView* view = grid.View();
    FindForm->SelectSearchPage(skPhone);
    FindForm->PhoneEdit()->setText(QStringLiteral("000000"));
    const TSearchCriteria all = FindForm->ReadCriteria();
    if (all.PhoneWanted != 0) {
        std::fprintf(stderr, "the phone field does not take the text this benchmark types\n");
        return 1;
    }
    // The browser as a user has it after F5 Enter Enter: everything listed and painted; then
    // listed again (the new selection is made while the old one is shown) and scrolled to the
    // end. The peaks are read before the benchmark's own selections add to them.
    Form1->RunSearch();
    view->viewport()->repaint();
    const double listedMb = static_cast<double>(StatusKb("VmHWM:")) * 1024 / 1e6;
    Form1->RunSearch();
    PressCtrl(view, Qt::Key_End);
    view->viewport()->repaint();
    const double peakMb = static_cast<double>(StatusKb("VmHWM:")) * 1024 / 1e6;
    // Then Ctrl+F3: everything in name order, whose selection is the order's own table; and back
    // to the file order (Ctrl+F5) for the figures below.
    Form1->ByNamesMenuClick();
    view->viewport()->repaint();
    const double byNameMb = static_cast<double>(StatusKb("VmHWM:")) * 1024 / 1e6;
    Form1->ByPhoneMenuClick();
    PressCtrl(view, Qt::Key_End);
    const int count = Form1->Selection().GetCount();
    // A screenful of rows beside all of them: both fill the view, so the paint is the same work.
    const int screen = view->viewport()->height() / kGridRowHeight + 1;
    if (count != store.RecordCount() || count < 2 * screen) {
        std::fprintf(stderr, "00-00-00 did not list the directory, or it is too small for this benchmark\n");
        return 1;
    }

    // The window-facing steps of RunSearch (row count, fixed row, repaint) with every line of the
    // directory in the selection, beside the same steps for a screenful of its lines. The rows
    // shown are real records either way: the selection holds them all.
    const int kFew = screen;
    const int kSome = 2 * screen;
    auto show = [&](int rows) {
        grid.SetRowCount(rows + 1);
        grid.SetFixedRows(1);
        grid.Repaint();
    };
    std::vector<double> searchAlone, runSearch, fromNoneAll, fromNoneFew, growAll, growFew, shrinkAll,
        shrinkFew, scrollEnd, paintTop;
    // The search alone replaces a whole selection each time, as RunSearch does.
    TChoice alone;
    SearchDirectory(store, all, alone);
    for (int i = 0; i <= repeat; ++i) {
        const double s = TimeMs([&] { SearchDirectory(store, all, alone); });
        const double r = TimeMs([&] { Form1->RunSearch(); });
        // After a search with no match: the titles alone, not fixed.
        grid.SetRowCount(1);
        const double na = TimeMs([&] { show(count); });
        grid.SetRowCount(1);
        const double nf = TimeMs([&] { show(kFew); });
        // With the titles fixed already: rows added at the end, then taken away.
        const double ga = TimeMs([&] { show(count); });
        const double sa = TimeMs([&] { show(kFew); });
        const double gf = TimeMs([&] { show(kSome); });
        const double sf = TimeMs([&] { show(kFew); });
        show(count);
        // Scrolling to the end beside scrolling back to the top: the first paint of a screen that
        // was not drawn just before (text not yet in the font's caches) either way.
        const double sc = TimeMs([&] {
            PressCtrl(view, Qt::Key_End);
            view->viewport()->repaint();
        });
        const double p = TimeMs([&] {
            PressCtrl(view, Qt::Key_Home);
            view->viewport()->repaint();
        });
        PressCtrl(view, Qt::Key_End);
        if (i == 0)
            continue;  // warm-up
        searchAlone.push_back(s);
        runSearch.push_back(r);
        fromNoneAll.push_back(na);
        fromNoneFew.push_back(nf);
        growAll.push_back(ga);
        growFew.push_back(gf);
        shrinkAll.push_back(sa);
        shrinkFew.push_back(sf);
        scrollEnd.push_back(sc);
        paintTop.push_back(p);
    }
    // The row menu's "Копировать список" at its limit: the text of 100,000 rows under the titles,
    // handed to the clipboard, beside the search that selects them all.
    const int listRows = std::min(count, TForm1::kCopyListLimit);
    std::vector<double> copyList;
    for (int i = 0; i <= repeat; ++i) {
        const double c = TimeMs([&] { QApplication::clipboard()->setText(grid.ListText(listRows)); });
        if (i > 0)
            copyList.push_back(c);
    }
    if (QApplication::clipboard()->text().count(QLatin1Char('\n')) != listRows + 1) {
        std::fprintf(stderr, "the copied list does not hold a line per row\n");
        return 1;
    }

    const int rows = grid.RowCount();
    if (grid.Row() != rows - 1 || grid.TopRow() + view->viewport()->height() / kGridRowHeight < rows) {
        std::fprintf(stderr, "Ctrl+End did not bring the last row into view\n");
        return 1;
    }

    std::printf("grid: %d rows, %d in a screenful\n\n", rows, screen);
    std::printf("| figure | median ms | limit | limit ms | ratio | target |\n|---|---:|---|---:|---:|---|\n");
    Row("grid: row count, fixed row and first paint, all rows, after a search with no match",
        Median(fromNoneAll), "the same with a screenful of rows", Median(fromNoneFew),
        "no growth with the rows");
    Row("grid: the same from a screenful of rows under the fixed titles to all rows", Median(growAll),
        "from one screenful to two", Median(growFew), "no growth with the rows");
    Row("grid: the same from all rows to a screenful", Median(shrinkAll), "from two screenfuls to one",
        Median(shrinkFew), "no growth with the rows");
    Row("grid: scroll to the end (Ctrl+End) and paint, all rows", Median(scrollEnd),
        "back to the top (Ctrl+Home) and paint", Median(paintTop), "immediate");
    Row("RunSearch, all rows selected, whole", Median(runSearch),
        "the search alone, replacing a whole selection", Median(searchAlone), "");
    std::printf("| row menu: Копировать список, %d rows to the clipboard | %.2f | the search alone | %.2f | "
                "%.2f | well under 1000 ms |\n",
                listRows, Median(copyList), Median(searchAlone), Median(copyList) / Median(searchAlone));
    // The browser's peaks over its own start, a bare window of the same toolkit measured now.
    const double bareMb = BareWindowMb(self);
    if (bareMb <= 0) {
        std::fprintf(stderr, "phonebook_bare_window beside this program could not be run\n");
        return 1;
    }
    std::printf("| browser's own start: peak memory (VmHWM, MB) of a bare window (`phonebook_bare_window`) | "
                "%.2f | | | | |\n",
                bareMb);
    const double filesMb = (FileSize(kRecordsFile) + FileSize(kNamesFile)) / 1e6;
    Row("browser: peak memory (VmHWM, MB) beyond the bare window after F5 Enter Enter, everything listed",
        listedMb - bareMb, "size of .dbd + .dbn (MB)", filesMb, "<= 1.02");
    Row("browser: the same, listed once more and scrolled to the end", peakMb - bareMb,
        "size of .dbd + .dbn (MB)", filesMb, "<= 1.02");
    Row("browser: the same, then Ctrl+F3 (everything in name order)", byNameMb - bareMb,
        "size of .dbd + .dbn (MB)", filesMb, "");
    const double fiveMb =
        filesMb + (FileSize(kStreetsFile) + FileSize(kAddressIndexFile) + FileSize(kNameIndexFile)) / 1e6;
    Row("browser: the same, listed and sorted by name", byNameMb - bareMb, "size of the five files (MB)",
        fiveMb, "<= 1.02");
    std::vector<double> loads;
    for (int i = 0; i < std::max(repeat, 3); ++i) {
        TDirectoryStore fresh;
        loads.push_back(TimeMs([&] { fresh.LoadDirectory(); }));
    }
    Row("browser: start of main to the window shown (ms)", shownMs, "LoadDirectory alone, the median",
        Median(loads), "");
    delete FindForm;
    FindForm = nullptr;
    delete Form1;
    Form1 = nullptr;
    return 0;
}
