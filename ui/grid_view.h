#pragma once
// Table1 itself: rows of 18 pixels with lines between all cells, the current row drawn across in
// the selection colours, a vertical scroll bar counted in rows (its value is the first row in view
// under the fixed rows) and a horizontal one in pixels when the columns are wider than the view.
//
// Every row is as high as every other, so nothing is kept or walked per row: the view works out
// the visible rows from the scroll position and draws those, whether the model holds ten rows or
// millions. Rows are counted the grid's way (row 0 = titles), whichever shape is showing: with a
// fixed row the header above the rows shows the titles, without one the titles are an ordinary row.
//
// The accessors named as QTableView names them (model(), horizontalHeader(), rowHeight(),
// columnWidth()) keep that meaning, so code written against a table view reads the grid the same way.

#include "ui/directory_model.h"
#include "ui/grid_header.h"
#include "ui/grid_metrics.h"

#include <QAbstractScrollArea>

#include <functional>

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
    // How many rows from the top row are at least partly in view, whether they exist or not.
    int RowsInView() const;
    void ScrollToTop();

    // The rows now show other records, whether or not their number changed: a screen reader
    // forgets the cells it knew and hears the row the user stands on once the change is complete.
    void RowsReplaced();

    // The row under a height in the view, whether it exists or not.
    int RowAt(int y) const;
    // A cell's rectangle in the viewport, as it is drawn (the lines right of and under it left
    // out), whether it is in view or not; for a row under the fixed rows.
    QRect CellRect(int column, int row) const;

    // One cell as the grid draws it: the background in the colours of the cell's state, then the
    // titles 2 pixels in (row 0) or the drawing handler (rows from 1 on), clipped to rect.
    void DrawCell(QPainter& painter, int column, int row, const QRect& rect, bool selected) const;

signals:
    // The row menu asked for, by the right button or the menu key, at a point on the screen.
    void RowMenuRequested(const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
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
    void UpdateGeometries();
    // Tells a screen reader that the rows it knows are gone; the grid's shape has changed.
    void ShapeChanged();
    // Tells a screen reader which row the user now stands on, once the event at hand is handled:
    // a search changes the rows more than once before they are final, and the platform names the
    // grid itself when it gets the focus, after the grid has handled that.
    void AnnounceCurrentRow();
    void SendCurrentRow();
    // The text of a title row cell: the model's row while the titles are an ordinary row, else the
    // header's.
    QString TitleText(int column, int row) const;

    TDirectoryModel* model_ = nullptr;
    TGridHeader* header_;
    TDrawCell drawCell_;
    int current_ = -1;
    bool announcing_ = false;
};
