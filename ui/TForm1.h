#pragma once
// The main window: the six-column grid Table1 under a menu of sort, find and exit commands. It owns
// the directory store and the selection Choice; every row from 1 on is drawn from them on demand.

#include "directory/directory_store.h"
#include "search/choice.h"

#include <QMainWindow>
#include <QPointer>

#include <filesystem>

#include <memory>

namespace Ui {
class TForm1;
}
class QAction;
class QIcon;
class QMenu;
class QMessageBox;
class QPainter;
class TDirectoryGrid;
class TFindForm;
class TGridView;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Builds the controls from the form, then runs FormCreate, which loads the directory of folder
    // (empty: the current folder); an error there is shown and creation goes on with what was loaded.
    explicit TForm1(std::filesystem::path folder = {}, QWidget* parent = nullptr);
    // Takes the grid down first (its view and model refer to the store and the selection), then
    // runs FormDestroy, which releases the directory, before the selection and the other controls go.
    ~TForm1() override;

    void FormCreate();
    void FormDestroy();
    void FormResize();
    // Draws one data cell (rows from 1 on); the grid has drawn the background already.
    void Table1DrawCell(QPainter& canvas, int ACol, int ARow, const QRect& Rect);

    void ByNamesMenuClick();
    void ByAddressMenuClick();
    void ByPhoneMenuClick();
    void FindByNameClick();
    void FindByAddressClick();
    void FindByNumberClick();
    void ExitMenuClick();
    // Ctrl+C: the current row's six texts, separated by TAB, to the clipboard.
    void CopyRowClick();
    // The whole selection under a line of the titles, as TSV, to the clipboard; up to
    // kCopyListLimit rows, beyond that nothing (the row menu says so).
    void CopyListClick();
    static constexpr int kCopyListLimit = 100000;

    // The search dialog that the find commands show and every search reads; the entry hands it
    // over once the dialog exists (it is made from the loaded directory's streets).
    void SetSearchDialog(TFindForm& dialog);

    // Reads the dialog's fields, selects the matching records in the current order and shows them.
    void RunSearch();

    const TDirectoryStore& Store() const { return store_; }
    const TChoice& Selection() const { return Choice; }
    TDirectoryGrid& Grid() { return *grid_; }
    TGridView* Table1() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SortCommand(TSearchKind kind);
    // A click on a title: the sort command of its column, where it has one.
    void Table1TitleClick(int column);
    void Table1RowMenu(const QPoint& globalPos);
    void FindCommand(TSearchKind kind);
    void FitOuterSize();
    // The message dispatch of every command and event: an error is shown and the window goes on.
    void Dispatch(void (TForm1::*handler)());

    std::unique_ptr<Ui::TForm1> ui_;
    std::filesystem::path folder_;  // the data files' folder, empty for the current one
    TDirectoryStore store_;
    TChoice Choice;
    TDirectoryGrid* grid_ = nullptr;
    QPointer<TFindForm> findForm_;
    QMenu* rowMenu_ = nullptr;
    QAction* copyRow_ = nullptr;
    QAction* copyList_ = nullptr;
    QMessageBox* notFoundBox_ = nullptr;
    bool outerSizeFitted_ = false;
};

// The program-wide main window, set by the entry.
extern TForm1* Form1;

// The application's icon: a yellow push-button telephone, 32 x 32, 16 colours, with the sizes
// installed for the desktop (16 to 256) drawn from it.
QIcon PhonebookIcon();
