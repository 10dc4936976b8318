#pragma once
// Table1 with the rules of a string grid: RowCount rows, of which the first FixedRows (0 or 1)
// stay in place as a header; the current row; column widths that are kept as set, also below 0.
// Row 0 is the title row; row r (r >= 1) is drawn on demand from entry r - 1 of the selection and
// the store, through the model the view shows.

#include "directory/directory_store.h"
#include "search/choice.h"
#include "ui/directory_model.h"
#include "ui/grid_view.h"

#include <QObject>

#include <array>

class TDirectoryGrid : public QObject {
    Q_OBJECT
public:
    TDirectoryGrid(TGridView* view, const TDirectoryStore& store, const TChoice& choice,
                   TGridView::TDrawCell drawCell, QObject* parent = nullptr);

    TGridView* View() const { return view_; }

    void SetTitle(int column, const QString& title) { model_->SetTitle(column, title); }
    QString CellText(int column, int row) const { return model_->CellText(column, row); }
    // The six texts of a row, separated by TAB.
    QString RowText(int row) const;
    // The titles and the first count rows of the selection, as TSV (see TDirectoryModel).
    QString ListText(int count) const { return model_->ListText(count); }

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
