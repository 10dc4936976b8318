#pragma once
// The grid of the main window: a view of our own over a model that holds no directory text. Row 0
// is the title row; row r (r >= 1) is drawn on demand from entry r - 1 of the selection and the store.
//
// The grid keeps the row rules of a string grid: RowCount rows, of which the first FixedRows (0 or 1)
// stay in place as a header. With a fixed row a horizontal header above the rows shows the titles
// (its column borders can be dragged); without one the titles are an ordinary row. Rows are counted
// the grid's way throughout (row 0 = titles), whichever of the two shapes is showing.
//
// Every row is as high as every other, so nothing is kept or walked per row: the view works out
// the visible rows from the scroll position and draws those, whether the selection holds ten
// records or millions.

#include "directory/directory_store.h"
#include "directory/record_text.h"
#include "search/choice.h"

#include <QAbstractScrollArea>
#include <QAbstractTableModel>
#include <QHeaderView>

#include <array>
#include <functional>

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
    // Changes the shape; the rows come and go at the end.
    void SetShape(int rowCount, int fixedRows);
    int GridRow(int modelRow) const { return modelRow + fixedRows_; }
    int ModelRow(int gridRow) const { return gridRow - fixedRows_; }

signals:
    void ShapeChanged();

private:
    const TDirectoryStore& store_;
    const TChoice& choice_;
    std::array<QString, kColumnCount> titles_;
    int rowCount_ = 5;  // as laid out: 5 rows, 1 of them fixed
    int fixedRows_ = 1;
};

// The fixed title row: a header as high as a row, the titles drawn 2 pixels in. Its section sizes
// are the grid's column widths, also while it is hidden.
class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// Table1 itself: rows of 18 pixels with lines between all cells, the current row drawn across in
// the selection colours, a vertical scroll bar counted in rows (its value is the first row in view
// under the fixed rows) and a horizontal one in pixels when the columns are wider than the view.
class TGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Draws one data cell (rows from 1 on) after the grid has filled it in the colours of its state.
    using TDrawCell = std::function<void(QPainter& canvas, int column, int row, const QRect& rect)>;

    explicit TGridView(QWidget* parent = nullptr);

    void SetModel(TDirectoryModel* model);
    TDirectoryModel* model() const { return model_; }
    void SetDrawCell(TDrawCell drawCell) { drawCell_ = std::move(drawCell); }
    TGridHeader* horizontalHeader() const { return header_; }

    int rowHeight(int) const { return kGridRowHeight; }
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);

    // The current row (the selected one), or -1 when there is none.
    int CurrentRow() const { return current_; }
    // A row outside the scrolling rows is ignored; the new current row is scrolled into view.
    void SetCurrentRow(int row);
    // The first row under the fixed rows that is in view.
    int TopRow() const;
    void ScrollToTop();

    // One cell as the grid draws it: the background in the colours of the cell's state, then the
    // titles 2 pixels in (row 0) or the drawing handler (rows from 1 on), clipped to rect.
    void DrawCell(QPainter& painter, int column, int row, const QRect& rect, bool selected) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int FixedRows() const;
    int RowCount() const;
    // Rows that fit wholly in the view, at least 1.
    int PageRows() const;
    int ColumnsWidth() const;
    // The row under a height in the view, whether it exists or not.
    int RowAt(int y) const;
    void UpdateGeometries();

    TDirectoryModel* model_ = nullptr;
    TGridHeader* header_;
    TDrawCell drawCell_;
    int current_ = -1;
};

// Table1 with the rules of a string grid: row count, fixed rows, current row, column widths.
class TDirectoryGrid : public QObject {
    Q_OBJECT
public:
    TDirectoryGrid(TGridView* view, const TDirectoryStore& store, const TChoice& choice,
                   TGridView::TDrawCell drawCell, QObject* parent = nullptr);

    TDirectoryModel& Model() { return *model_; }
    const TDirectoryModel& Model() const { return *model_; }
    TGridView* View() const { return view_; }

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
    int Row() const { return view_->CurrentRow(); }
    void SetRow(int row) { view_->SetCurrentRow(row); }
    // The first row under the fixed rows that is in view.
    int TopRow() const { return view_->TopRow(); }

    // The width as last set, or as the user dragged it; negative widths are kept as set and the
    // column is then shown with no width.
    int ColWidth(int column) const { return widths_[static_cast<std::size_t>(column)]; }
    void SetColWidth(int column, int width);

    void Repaint();

private:
    void ApplyShape(int rowCount, int fixedRows);

    TGridView* view_;
    TDirectoryModel* model_;
    std::array<int, kColumnCount> widths_{81, 135, 64, 64, 64, 64};
    bool settingWidth_ = false;
};

// Seven or three tenths of a free width, truncated toward zero, the way the laid-out widths have
// always come out: the factors 0.7 and 0.3 were double-precision numbers just below those values,
// so for a non-zero multiple of 10 the result lies one pixel nearer zero (10 gives 6 and 2, 450
// gives 314 and 134). Integer arithmetic gives the same on every compiler and processor.
int FreeWidthShare(int freeWidth, int tenths);
