#pragma once
// The grid of the main window: a QTableView over a model that holds no directory text. Row 0 is the
// title row; row r (r >= 1) is drawn on demand from entry r - 1 of the selection and the store.
//
// The grid keeps the row rules of a string grid: RowCount rows, of which the first FixedRows (0 or 1)
// stay in place as a header. With a fixed row the view's horizontal header shows the titles (its
// column borders can be dragged); without one the titles are an ordinary model row. Rows are
// counted the grid's way throughout (row 0 = titles), whichever of the two shapes is showing.

#include "directory/directory_store.h"
#include "directory/record_text.h"
#include "search/choice.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <array>
#include <functional>

class QTableView;

inline constexpr int kGridRowHeight = 18;
// The titles, in the title row and in the fixed header, start this far in from the cell's edges.
inline constexpr int kTitleInset = 2;

class TDirectoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TDirectoryModel(const TDirectoryStore& store, const TChoice& choice, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void SetTitle(int column, const QString& title);
    // The text of a cell in grid rows: row 0 the titles, row r the record of selection entry r - 1.
    // A column outside 0 to 5, or a row without a record, gives the empty text.
    QString CellText(int column, int row) const;

    int GridRowCount() const { return rowCount_; }
    int FixedRows() const { return fixedRows_; }
    // Changes the shape; the rows come and go at the end, so the view keeps what it can.
    void SetShape(int rowCount, int fixedRows);
    int GridRow(int modelRow) const { return modelRow + fixedRows_; }
    int ModelRow(int gridRow) const { return gridRow - fixedRows_; }

private:
    const TDirectoryStore& store_;
    const TChoice& choice_;
    std::array<QString, kColumnCount> titles_;
    int rowCount_ = 5;  // as laid out: 5 rows, 1 of them fixed
    int fixedRows_ = 1;
};

// The fixed title row: a header as high as a row, the titles drawn 2 pixels in.
class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// The cell drawing: the grid's own part (the background in the colours of the cell's state, the
// titles 2 pixels in), then the drawing handler for every row from 1 on.
class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using TDrawCell = std::function<void(QPainter& canvas, int column, int row, const QRect& rect)>;
    TGridDelegate(const TDirectoryModel& model, TDrawCell drawCell, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TDirectoryModel& model_;
    TDrawCell drawCell_;
};

// Table1 with the rules of a string grid: row count, fixed rows, current row, column widths.
class TDirectoryGrid : public QObject {
    Q_OBJECT
public:
    TDirectoryGrid(QTableView* view, const TDirectoryStore& store, const TChoice& choice,
                   TGridDelegate::TDrawCell drawCell, QObject* parent = nullptr);

    TDirectoryModel& Model() { return *model_; }
    const TDirectoryModel& Model() const { return *model_; }
    QTableView* View() const { return view_; }

    void SetTitle(int column, const QString& title) { model_->SetTitle(column, title); }
    QString CellText(int column, int row) const { return model_->CellText(column, row); }
    // The six texts of a row, separated by TAB.
    QString RowText(int row) const;

    int RowCount() const { return model_->GridRowCount(); }
    // Below 1 counts as 1. A row count not above the fixed rows takes fixed rows away.
    void SetRowCount(int rowCount);
    int FixedRows() const { return model_->FixedRows(); }
    // Raises Exception when fixedRows is not below the row count.
    void SetFixedRows(int fixedRows);
    // The current row (the selected one), or -1 when there is none.
    int Row() const;
    void SetRow(int row);
    // The first row under the fixed rows that is in view.
    int TopRow() const;

    // The width as last set, or as the user dragged it; negative widths are kept as set and the
    // column is then shown with no width.
    int ColWidth(int column) const { return widths_[static_cast<std::size_t>(column)]; }
    void SetColWidth(int column, int width);

    void Repaint();

private:
    void ApplyShape(int rowCount, int fixedRows);

    QTableView* view_;
    TDirectoryModel* model_;
    TGridHeader* header_;
    std::array<int, kColumnCount> widths_{81, 135, 64, 64, 64, 64};
    bool settingWidth_ = false;
};

// Seven or three tenths of a free width, truncated toward zero, the way the laid-out widths have
// always come out: the factors 0.7 and 0.3 were double-precision numbers just below those values,
// so for a non-zero multiple of 10 the result lies one pixel nearer zero (10 gives 6 and 2, 450
// gives 314 and 134). Integer arithmetic gives the same on every compiler and processor.
int FreeWidthShare(int freeWidth, int tenths);
