// phonebook_grid_bench: the browser's grid with a whole directory selected, offscreen. Each figure
// is set beside the same step with a selection of a few rows, measured in the same run: a grid that
// draws only what is visible takes no longer for 4,000,000 rows than for 20.
//
//   QT_QPA_PLATFORM=offscreen phonebook_grid_bench --dir DIR [--repeat R]

#include "bench/bench_util.h"
#include "search/search.h"
#include "ui/TFindForm.h"
#include "ui/TForm1.h"
#include "ui/directory_grid.h"

#include <QApplication>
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
    std::printf("| %s | %.2f | %s | %.2f | %.2f | %s |\n", figure, ms, limit, limitMs, limitMs > 0 ? ms / limitMs : 0,
                target);
}

double FileSize(const char* name) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(name, ec);
    return ec ? 0 : static_cast<double>(n);
}

}  // namespace

int main(int argc, char** argv) {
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
    Form1 = new TForm1;
    FindForm = new TFindForm(Form1->Store().Streets());
    Form1->show();
    QApplication::processEvents();

    const TDirectoryStore& store = Form1->Store();
    TDirectoryGrid& grid = Form1->Grid();
    TGridView* view = grid.View();
    // A phone that a few records have, and 00-00-00 for all of them.
    const std::int32_t somePhone = store.Records()[static_cast<std::size_t>(store.RecordCount() / 2)].Phone;
    char few[16];
    std::snprintf(few, sizeof few, "%06d", somePhone);
    FindForm->SelectSearchPage(skPhone);
    auto select = [&](const char* phone) {
        FindForm->PhoneEdit()->setText(QString::fromLatin1(phone));
        const TSearchCriteria c = FindForm->ReadCriteria();
        return c;
    };
    if (select("000000").PhoneWanted != 0 || select(few).PhoneWanted != somePhone) {
        std::fprintf(stderr, "the phone field does not take the texts this benchmark types\n");
        return 1;
    }

    std::vector<double> searchAll, runAll, scrollAll, paintAll, runFew;
    for (int i = 0; i <= repeat; ++i) {
        // The search alone, for what RunSearch adds to it.
        TChoice alone;
        const TSearchCriteria all = select("000000");
        const double s = TimeMs([&] { SearchDirectory(store, all, alone); });
        const double r = TimeMs([&] { Form1->RunSearch(); });
        PressCtrl(view, Qt::Key_Home);
        // A full screen of rows drawn again where they are: what scrolling to the end has to draw.
        const double p = TimeMs([&] { view->viewport()->repaint(); });
        const double sc = TimeMs([&] {
            PressCtrl(view, Qt::Key_End);
            view->viewport()->repaint();
        });
        const TSearchCriteria some = select(few);
        const double sfew = TimeMs([&] { SearchDirectory(store, some, alone); });
        const double rf = TimeMs([&] { Form1->RunSearch(); }) - sfew;
        if (i == 0)
            continue;  // warm-up
        searchAll.push_back(s);
        runAll.push_back(r - s);
        scrollAll.push_back(sc);
        paintAll.push_back(p);
        runFew.push_back(rf);
    }
    select("000000");
    Form1->RunSearch();
    const int rows = grid.RowCount();
    PressCtrl(view, Qt::Key_End);
    if (grid.Row() != rows - 1 || grid.TopRow() + view->viewport()->height() / kGridRowHeight < rows) {
        std::fprintf(stderr, "Ctrl+End did not bring the last row into view\n");
        return 1;
    }

    std::printf("grid: %d rows, the search alone %.2f ms\n\n", rows, Median(searchAll));
    std::printf("| figure | median ms | limit | limit ms | ratio | target |\n|---|---:|---|---:|---:|---|\n");
    Row("grid: row count, fixed row and first paint of RunSearch, all rows selected (search taken out)",
        Median(runAll), "the same with a few rows", Median(runFew), "no growth with the rows");
    Row("grid: scroll to the end and paint, all rows selected", Median(scrollAll),
        "a repaint of the first screen in place", Median(paintAll), "immediate");
    Row("browser: peak memory (VmHWM, MB), all rows selected", StatusKb("VmHWM:") * 1024 / 1e6,
        "size of .dbd + .dbn (MB)", (FileSize(kRecordsFile) + FileSize(kNamesFile)) / 1e6, "<= 1.45 (for the core's process)");
    delete FindForm;
    FindForm = nullptr;
    delete Form1;
    Form1 = nullptr;
    return 0;
}
