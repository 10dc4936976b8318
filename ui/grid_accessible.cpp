#include "ui/grid_accessible.h"

#include "ui/directory_model.h"
#include "ui/grid_view.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <array>
#include <mutex>

namespace {

// Table row r is grid row r + 1 in either shape: grid row 0 holds the titles, fixed or not, and
// they are the column headers.
int GridRowOf(int tableRow) { return tableRow + 1; }
int TableRowOf(int gridRow) { return gridRow - 1; }

int TableRowCount(const TGridView* view) {
    return view && view->model() ? std::max(view->model()->GridRowCount() - 1, 0) : 0;
}

// One cell, or the column's title when row is kHeaderRow. It holds no text: every question is
// answered from the grid as it is now. A cell whose row has gone, or that was replaced after the
// rows changed, stays valid and says nothing.
class TGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    static constexpr int kHeaderRow = -1;
    // The row and column of the cell that stands for any place outside the table.
    static constexpr int kOutside = -2;

    TGridCellAccessible(TGridView* view, int row, int column) : view_(view), row_(row), column_(column) {}
    TGridView* View() const { return view_; }
    int Row() const { return row_; }
    int Column() const { return column_; }
    // A cell given way to a new one says nothing and has no place: a reader takes an object of
    // the same role, name and place for the one it stood on, and would not read the new one.
    void Replace() { replaced_ = true; }
    bool Replaced() const { return replaced_; }

    bool isValid() const override { return view_ && view_->model(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return {};
        const TDirectoryModel* model = view_->model();
        if (row_ == kHeaderRow)
            return model->Title(column_);
        return Exists() ? model->CellText(column_, GridRowOf(row_)) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        if (row_ == kHeaderRow) {
            const TGridHeader* header = view_->horizontalHeader();
            // While the titles are an ordinary row, the title of a column is the cell of that row.
            if (!header->isVisible())
                return ScreenRect(view_->CellRect(column_, 0));
            const QRect section(header->sectionViewportPosition(column_), 0, header->sectionSize(column_),
                                header->height());
            return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
        }
        return Exists() ? ScreenRect(view_->CellRect(column_, GridRowOf(row_))) : QRect();
    }

    QAccessible::Role role() const override {
        return row_ == kHeaderRow ? QAccessible::ColumnHeader : QAccessible::Cell;
    }

    QAccessible::State state() const override {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        const QRect area = view_->viewport()->rect();
        if (row_ == kHeaderRow) {
            st.invisible =
                !view_->horizontalHeader()->isVisible() && !area.intersects(view_->CellRect(column_, 0));
            return st;
        }
        if (!Exists()) {
            st.invisible = true;
            return st;
        }
        const int gridRow = GridRowOf(row_);
        const QRect cell = view_->CellRect(column_, gridRow);
        st.offscreen = !area.intersects(cell);
        st.invisible = cell.isEmpty();
        st.selectable = true;
        st.focusable = true;
        st.selected = gridRow == view_->CurrentRow();
        // The reader stands on the current row's first cell, the one the grid's events name.
        st.focused = st.selected && column_ == 0 && view_->hasFocus();
        return st;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return Exists() && GridRowOf(row_) == view_->CurrentRow(); }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    bool Exists() const { return isValid() && !replaced_ && row_ >= 0 && row_ < TableRowCount(view_); }
    QRect ScreenRect(const QRect& inViewport) const {
        return QRect(view_->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }

    QPointer<TGridView> view_;
    int row_;
    int column_;
    bool replaced_ = false;
};

class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TGridAccessible(TGridView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~TGridAccessible() override {
        Delete(retired_);
        Delete(cells_);
        for (const QAccessible::Id id : headers_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
        if (outside_)
            QAccessible::deleteAccessibleInterface(outside_);
    }

    TGridView* View() const { return static_cast<TGridView*>(widget()); }
    const TDirectoryModel* Model() const { return View()->model(); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The scroll bars and the header widget are the grid's own business: a reader sees the six
    // headers, then the cells of the rows in view, row by row.
    int childCount() const override { return Model() ? kColumnCount * (1 + RowsInView()) : 0; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (index < kColumnCount)
            return Header(index);
        return Cell(FirstRowInView() + index / kColumnCount - 1, index % kColumnCount);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* cell = dynamic_cast<const TGridCellAccessible*>(child);
        if (!cell || cell->View() != View() || cell->Replaced())
            return -1;
        if (cell->Row() == TGridCellAccessible::kHeaderRow)
            return cell->Column();
        const int inView = cell->Row() - FirstRowInView();
        return inView >= 0 && inView < RowsInView() ? (inView + 1) * kColumnCount + cell->Column() : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const TGridView* view = View();
        if (!Model())
            return nullptr;
        const TGridHeader* header = view->horizontalHeader();
        const QPoint inHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
        const QPoint at = view->viewport()->mapFromGlobal(QPoint(x, y));
        if (header->isVisible() && header->viewport()->rect().contains(inHeader)) {
            const int column = header->logicalIndexAt(inHeader.x());
            return column >= 0 ? Header(column) : nullptr;
        }
        if (!view->viewport()->rect().contains(at))
            return nullptr;
        const int column = header->logicalIndexAt(at.x());
        const int gridRow = view->RowAt(at.y());
        if (column < 0)
            return nullptr;
        if (gridRow == 0)
            return Header(column);
        const int row = TableRowOf(gridRow);
        return row >= 0 && row < rowCount() ? Cell(row, column) : nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        const int row = CurrentTableRow();
        return View()->hasFocus() && row >= 0 ? Cell(row, 0) : nullptr;
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Never null: the bridge asks a cell of any row and column a reader names, unchecked, and
    // one outside the table is the empty cell. It finds a column's header through the cell of
    // row 0; with no rows, that is the header itself.
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (column < 0 || column >= kColumnCount)
            return Outside();
        if (row == 0 && rowCount() == 0)
            return Header(column);
        return row >= 0 && row < rowCount() ? Cell(row, column) : Outside();
    }
    int selectedCellCount() const override { return CurrentTableRow() >= 0 ? kColumnCount : 0; }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        if (const int row = CurrentTableRow(); row >= 0)
            for (int c = 0; c < kColumnCount; ++c)
                cells.append(Cell(row, c));
        return cells;
    }
    QString columnDescription(int column) const override {
        return Model() ? Model()->Title(column) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return CurrentTableRow() >= 0 ? 1 : 0; }
    int columnCount() const override { return Model() ? kColumnCount : 0; }
    int rowCount() const override { return TableRowCount(View()); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        const int row = CurrentTableRow();
        return row >= 0 ? QList<int>{row} : QList<int>{};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row >= 0 && row == CurrentTableRow(); }
    bool selectRow(int row) override {
        if (row < 0 || row >= rowCount())
            return false;
        View()->SetCurrentRow(GridRowOf(row));
        return isRowSelected(row);
    }
    bool selectColumn(int) override { return false; }
    // One row is always current while there are rows: it cannot be taken away.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // The rows now show other records: the cells made so far give way to new ones. The replaced
    // ones stay until the next change, unless none was asked for in between.
    void modelChange(QAccessibleTableModelChangeEvent*) override {
        if (cells_.isEmpty())
            return;
        Delete(retired_);
        retired_ = std::move(cells_);
        cells_.clear();
        for (const QAccessible::Id id : std::as_const(retired_))
            if (auto* cell = dynamic_cast<TGridCellAccessible*>(QAccessible::accessibleInterface(id)))
                cell->Replace();
    }

    QAccessibleInterface* Header(int column) const {
        QAccessible::Id& id = headers_[static_cast<std::size_t>(column)];
        if (id)
            return QAccessible::accessibleInterface(id);
        auto* header = new TGridCellAccessible(View(), TGridCellAccessible::kHeaderRow, column);
        id = QAccessible::registerAccessibleInterface(header);
        return header;
    }

    QAccessibleInterface* Outside() const {
        if (outside_)
            return QAccessible::accessibleInterface(outside_);
        auto* cell =
            new TGridCellAccessible(View(), TGridCellAccessible::kOutside, TGridCellAccessible::kOutside);
        outside_ = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }

    QAccessibleInterface* Cell(int row, int column) const {
        const qint64 key = static_cast<qint64>(row) * kColumnCount + column;
        if (const QAccessible::Id id = cells_.value(key))
            return QAccessible::accessibleInterface(id);
        auto* cell = new TGridCellAccessible(View(), row, column);
        cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    int CurrentTableRow() const {
        const int row = TableRowOf(View()->CurrentRow());
        return row >= 0 && row < rowCount() ? row : -1;
    }

private:
    // The table row at the top of the view, and how many rows from it are at least partly in view.
    int FirstRowInView() const { return std::max(TableRowOf(View()->TopRow()), 0); }
    int RowsInView() const {
        const int top = View()->TopRow();
        const int shown = View()->RowsInView();
        const int first = std::max(top, 1);
        return std::max(std::min(top + shown, View()->model()->GridRowCount()) - first, 0);
    }

    static void Delete(QHash<qint64, QAccessible::Id>& cells) {
        for (const QAccessible::Id id : std::as_const(cells))
            QAccessible::deleteAccessibleInterface(id);
        cells.clear();
    }

    mutable QHash<qint64, QAccessible::Id> cells_;
    QHash<qint64, QAccessible::Id> retired_;
    mutable std::array<QAccessible::Id, kColumnCount> headers_{};
    mutable QAccessible::Id outside_ = 0;
};

QList<QAccessibleInterface*> TGridCellAccessible::columnHeaderCells() const {
    QAccessibleInterface* table = parent();
    if (!table || !table->tableInterface() || column_ < 0 || column_ >= kColumnCount)
        return {};
    return {static_cast<TGridAccessible*>(table->tableInterface())->Header(column_)};
}

}  // namespace

QAccessibleInterface* GridAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TGridView") && object && object->isWidgetType())
        return new TGridAccessible(static_cast<TGridView*>(object));
    return nullptr;
}

void InstallGridAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&GridAccessibleFactory); });
}

QAccessibleInterface* GridAccessibleCurrentCell(TGridView* view) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
    auto* grid = iface ? dynamic_cast<TGridAccessible*>(iface) : nullptr;
    if (!grid)
        return nullptr;
    const int row = grid->CurrentTableRow();
    return row >= 0 ? grid->Cell(row, 0) : nullptr;
}
