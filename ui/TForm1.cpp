#include "ui/TForm1.h"

#include "search/search.h"
#include "ui/TFindForm.h"
#include "ui/directory_grid.h"
#include "ui/exception_box.h"
#include "ui/found_text.h"
#include "ui/grid_metrics.h"
#include "ui/layout_font.h"
#include "ui/qt_text.h"

#include "ui_TForm1.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QIcon>
#include <QIconEngine>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <vector>

TForm1* Form1 = nullptr;

static void InitMainWindowResources() { Q_INIT_RESOURCE(mainwindow); }

namespace {

// The icon's pictures, each read from its file when it is asked for and not kept. Qt's own icon
// reads every picture added to it at once and holds it decoded: for the eight sizes a third of a
// megabyte (the 256 x 256 one alone a quarter), held from the start for a window manager that asks
// once, or not at all.
class TIconFiles : public QIconEngine {
public:
    struct TFile {
        int Size;  // the picture's width and height
        QString Path;
    };
    explicit TIconFiles(std::vector<TFile> files) : files_(std::move(files)) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(Best(size).Size, std::min(size.width(), size.height()));
        return {side, side};
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QPixmap picture(Best(size).Path);
        const QSize actual = actualSize(size, mode, QIcon::Off);
        if (!picture.isNull() && picture.size() != actual)
            picture = picture.scaled(actual, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal && !picture.isNull()) {
            const QStyleOption option;
            return QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        QPixmap picture = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), picture);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const TFile& file : files_)
            sizes.append(QSize(file.Size, file.Size));
        return sizes;
    }
    QIconEngine* clone() const override { return new TIconFiles(files_); }
    QString key() const override { return QStringLiteral("TIconFiles"); }

private:
    // The smallest picture at least as large as size, else the largest.
    const TFile& Best(const QSize& size) const {
        const int wanted = std::max(size.width(), size.height());
        const TFile* best = &files_.front();
        for (const TFile& file : files_) {
            const bool fits = file.Size >= wanted, bestFits = best->Size >= wanted;
            if ((fits && (!bestFits || file.Size < best->Size)) ||
                (!fits && !bestFits && file.Size > best->Size))
                best = &file;
        }
        return *best;
    }

    std::vector<TFile> files_;
};

}  // namespace

QIcon PhonebookIcon() {
    InitMainWindowResources();
    // Beside the 32 x 32 picture, the sizes installed for the desktop, drawn from it: a dock or a
    // task switcher takes the size it shows instead of blurring the one picture.
    std::vector<TIconFiles::TFile> files = {{32, QStringLiteral(":/icons/phonebook.xpm")}};
    for (const int size : {16, 22, 24, 48, 64, 128, 256})
        files.push_back({size, QStringLiteral(":/icons/installed/%1.png").arg(size)});
    return QIcon(new TIconFiles(std::move(files)));
}

namespace {

constexpr int kFormFontPixels = 11;
constexpr int kGridFontPixels = 13;
constexpr QPoint kLaidOutPosition(192, 107);
constexpr QSize kLaidOutOuterSize(696, 480);
// The grid's share of the laid-out window: the client area under the menu bar.
constexpr QSize kLaidOutGridSize(688, 434);

// Columns 0, 3, 4 and 5 keep these widths; 1 and 2 share what is left of the grid's width.
constexpr int kFixedColumnsWidth = 235;

}  // namespace

TForm1::TForm1(std::filesystem::path folder, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()), folder_(std::move(folder)) {
    ui_->setupUi(this);
    setWindowIcon(PhonebookIcon());
    setFont(LaidOutFont(font(), kFormFontPixels));
    ui_->Table1->setFont(LaidOutFont(ui_->Table1->font(), kGridFontPixels));
    grid_ = new TDirectoryGrid(
        ui_->Table1, store_, Choice,
        [this](QPainter& canvas, int column, int row, const QRect& rect) {
            Table1DrawCell(canvas, column, row, rect);
        },
        this);

    // Placed as laid out, not centred. The platform sizes the client area; where it draws no frame
    // of its own, the client area is what the laid-out window holds inside its frame.
    move(kLaidOutPosition);
    resize(kLaidOutGridSize.width(), kLaidOutGridSize.height() + ui_->MainMenu1->sizeHint().height());

    auto bind = [this](QAction* action, void (TForm1::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { Dispatch(handler); });
    };
    bind(ui_->SortByNameMenu, &TForm1::ByNamesMenuClick);
    bind(ui_->N2, &TForm1::ByAddressMenuClick);
    bind(ui_->SortByPhoneMenu, &TForm1::ByPhoneMenuClick);
    bind(ui_->findByNameMenu, &TForm1::FindByNameClick);
    bind(ui_->FindByAddressMenu, &TForm1::FindByAddressClick);
    bind(ui_->FindByPhoneMenu, &TForm1::FindByNumberClick);
    bind(ui_->ExitMenu, &TForm1::ExitMenuClick);

    // Not in the menu bar: none of its shortcuts is Ctrl+C. The row menu shows both copies.
    copyRow_ = new QAction(QStringLiteral("&Копировать строку"), this);
    copyRow_->setObjectName(QStringLiteral("CopyRowAction"));
    copyRow_->setShortcut(QKeySequence::Copy);
    copyRow_->setShortcutContext(Qt::WindowShortcut);
    addAction(copyRow_);
    bind(copyRow_, &TForm1::CopyRowClick);
    copyList_ = new QAction(QStringLiteral("Копировать &список"), this);
    copyList_->setObjectName(QStringLiteral("CopyListAction"));
    bind(copyList_, &TForm1::CopyListClick);
    rowMenu_ = new QMenu(this);
    rowMenu_->setObjectName(QStringLiteral("RowMenu"));
    rowMenu_->addAction(copyRow_);
    rowMenu_->addAction(copyList_);
    connect(ui_->Table1, &TGridView::RowMenuRequested, this, &TForm1::Table1RowMenu);
    connect(ui_->Table1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TForm1::Table1TitleClick);

    // An error while loading is shown here and creation goes on with what was loaded.
    RunGuarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    // The grid's view and model refer to the store and the selection: they go first, so nothing
    // can draw from a directory that is being released.
    delete ui_->Table1;
    ui_->Table1 = nullptr;
    delete grid_;
    grid_ = nullptr;
    RunGuarded([this] { FormDestroy(); });
    if (Form1 == this)
        Form1 = nullptr;
}

TGridView* TForm1::Table1() const { return ui_->Table1; }

void TForm1::Dispatch(void (TForm1::*handler)()) {
    RunGuarded([this, handler] { (this->*handler)(); }, this);
}

void TForm1::FormCreate() {
    for (int c = 0; c < kColumnCount; ++c)
        grid_->SetTitle(c, FromUtf8(kColumns[c].Title));
    // The layout leaves 5 rows with 1 fixed; the titles alone, as an ordinary row, until a search.
    grid_->SetRowCount(1);
    store_.LoadDirectory(folder_);
}

void TForm1::FormDestroy() { store_.Release(); }

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Dispatch(&TForm1::FormResize);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The frame is known only once the window is on the screen.
    QTimer::singleShot(0, this, &TForm1::FitOuterSize);
}

bool TForm1::event(QEvent* event) {
    // A window manager reports its frame some time after the window shows; the window is then
    // moved into it (its client area moves), which is when the outer size can be made right.
    if (event->type() == QEvent::Move && !outerSizeFitted_)
        QTimer::singleShot(0, this, &TForm1::FitOuterSize);
    return QMainWindow::event(event);
}

void TForm1::FitOuterSize() {
    if (outerSizeFitted_ || !isVisible())
        return;
    const QSize frame = frameGeometry().size() - size();
    if (frame.isEmpty() || windowState() != Qt::WindowNoState)
        return;
    outerSizeFitted_ = true;
    resize(kLaidOutOuterSize - frame);
    if (frameGeometry().topLeft() != kLaidOutPosition)
        move(kLaidOutPosition);
}

void TForm1::FormResize() {
    grid_->SetColWidth(0, 60);
    grid_->SetColWidth(3, 45);
    grid_->SetColWidth(4, 45);
    grid_->SetColWidth(5, 55);
    const int freeWidth = ui_->Table1->width() - kFixedColumnsWidth;
    grid_->SetColWidth(1, FreeWidthShare(freeWidth, 7));
    grid_->SetColWidth(2, FreeWidthShare(freeWidth, 3));
}

void TForm1::Table1DrawCell(QPainter& canvas, int ACol, int ARow, const QRect& Rect) {
    if (ARow <= 0)
        return;
    const QString text = grid_->CellText(ACol, ARow);
    canvas.setClipRect(Rect, Qt::IntersectClip);
    canvas.fillRect(Rect, canvas.brush());
    canvas.drawText(Rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    FittedCellText(canvas.fontMetrics(), text, Rect.width()));
}

void TForm1::SortCommand(TSearchKind kind) {
    store_.SetOrder(kind);
    RunSearch();
}

void TForm1::ByNamesMenuClick() { SortCommand(skName); }
void TForm1::ByAddressMenuClick() { SortCommand(skAddress); }
void TForm1::ByPhoneMenuClick() { SortCommand(skPhone); }

void TForm1::SetSearchDialog(TFindForm& dialog) { findForm_ = &dialog; }

void TForm1::FindCommand(TSearchKind kind) {
    if (!findForm_)
        return;
    findForm_->SelectSearchPage(kind);
    // While it is shown the dialog belongs to this window for the window manager: minimising it
    // takes this window along, and bringing this window back brings the dialog with it. Once it
    // has gone it belongs to nothing again, so that a hidden dialog never counts as this window's
    // active part.
    findForm_->winId();
    QWindow* dialog = findForm_->windowHandle();
    if (dialog)
        dialog->setTransientParent(windowHandle());
    const int result = findForm_->ShowModal();
    if (dialog)
        dialog->setTransientParent(nullptr);
    // Without a window manager nothing hands the keyboard back once the dialog has gone.
    activateWindow();
    if (result == 1)
        RunSearch();
    else
        findForm_->ResetButtonClick();
}

void TForm1::FindByNameClick() { FindCommand(skName); }
void TForm1::FindByAddressClick() { FindCommand(skAddress); }
void TForm1::FindByNumberClick() { FindCommand(skPhone); }

void TForm1::ExitMenuClick() { QApplication::quit(); }

void TForm1::CopyRowClick() {
    const int row = grid_->Row();
    if (row >= 0)
        QApplication::clipboard()->setText(grid_->RowText(row));
}

void TForm1::CopyListClick() {
    const int count = Choice.GetCount();
    if (count <= kCopyListLimit)
        QApplication::clipboard()->setText(grid_->ListText(count));
}

void TForm1::Table1TitleClick(int column) {
    // The phone, name and street titles sort as Ctrl+F5, Ctrl+F3 and Ctrl+F4 do; the others do nothing.
    if (column < 0 || column >= kColumnCount)
        return;
    switch (kColumns[column].Column) {
    case TColumn::Phone: ui_->SortByPhoneMenu->trigger(); break;
    case TColumn::Name: ui_->SortByNameMenu->trigger(); break;
    case TColumn::Street: ui_->N2->trigger(); break;
    case TColumn::House:
    case TColumn::Kvart:
    case TColumn::Index: break;
    }
}

void TForm1::Table1RowMenu(const QPoint& globalPos) {
    const int count = Choice.GetCount();
    if (count <= kCopyListLimit) {
        copyList_->setText(QStringLiteral("Копировать &список"));
        copyList_->setEnabled(true);
    } else {
        // Too many rows for the clipboard: the menu says how many, and what writes them all.
        copyList_->setText(QStringLiteral("Копировать &список — строк: %1, больше %2; все их выводит "
                                          "phonebook-cli export или find")
                               .arg(QLocale(QLocale::Russian).toString(count),
                                    QLocale(QLocale::Russian).toString(kCopyListLimit)));
        copyList_->setEnabled(false);
    }
    rowMenu_->popup(globalPos);
}

void TForm1::RunSearch() {
    if (!findForm_)
        return;
    // Every field is read before anything changes: a text that is not a number leaves the
    // selection and the grid as they were.
    const TSearchCriteria criteria = findForm_->ReadCriteria();
    SearchDirectory(store_, criteria, Choice);

    const int count = Choice.GetCount();
    grid_->SetRowCount(count + 1);
    grid_->SetFixedRows(count != 0 ? 1 : 0);
    // A screen reader is told what was found, and then the row the user stands on, whose record
    // may have changed even where the row did not.
    const QString found = FoundRecordsText(count);
    ui_->Table1->setAccessibleDescription(found);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(ui_->Table1, found);
    QAccessible::updateAccessibility(&announcement);
#endif
    ui_->Table1->RowsReplaced();
    if (count == 0) {
        // Kept between searches: once it closes, a screen reader is told that its button lost the
        // focus, and that button must still be there to be asked.
        if (!notFoundBox_)
            notFoundBox_ =
                new QMessageBox(QMessageBox::Information, QStringLiteral("Не найдено"),
                                QStringLiteral("Записей с такими данными не найдено"), QMessageBox::Ok, this);
        notFoundBox_->exec();
    }
    grid_->Repaint();
}
