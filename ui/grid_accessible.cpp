#include "ui/grid_accessible.h"

#include "ui/directory_model.h"
#include "ui/grid_view.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include <mutex>

namespace {

// One cell, or the column's title when row is kHeaderRow. It holds no text: every question is
// answered from the grid as it is now.
class TGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    static constexpr int kHeaderRow = -1;

    TGridCellAccessible(TGridView* view, int row, int column) : view_(view), row_(row), column_(column) {}
    TGridView* View() const { return view_; }
    int Row() const { return row_; }
    int Column() const { return column_; }

    bool isValid() const override {
        return view_ && view_->model() && row_ < view_->model()->rowCount() && column_ < kColumnCount;
    }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return {};
        const TDirectoryModel* model = view_->model();
        return row_ == kHeaderRow ? model->Title(column_) : model->CellText(column_, model->GridRow(row_));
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
        return ScreenRect(view_->CellRect(column_, view_->model()->GridRow(row_)));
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
        const int gridRow = view_->model()->GridRow(row_);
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
        if (t == QAccessible::TableCellInterface && row_ != kHeaderRow)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override {
        return isValid() && view_->model()->GridRow(row_) == view_->CurrentRow();
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QRect ScreenRect(const QRect& inViewport) const {
        return QRect(view_->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }

    QPointer<TGridView> view_;
    int row_;
    int column_;
};

class TGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TGridAccessible(TGridView* view) : QAccessibleWidget(view, QAccessible::Table) {}
    ~TGridAccessible() override { DropCells(); }

    TGridView* View() const { return static_cast<TGridView*>(widget()); }
    const TDirectoryModel* Model() const { return View()->model(); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The scroll bars and the header widget are the grid's own business: a reader sees cells.
    int childCount() const override { return Model() ? kColumnCount * (1 + rowCount()) : 0; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        return Cell(index / kColumnCount - 1, index % kColumnCount);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* cell = dynamic_cast<const TGridCellAccessible*>(child);
        return cell && cell->View() == View() ? GridAccessibleCellIndex(cell->Row(), cell->Column()) : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const TGridView* view = View();
        if (!Model())
            return nullptr;
        const TGridHeader* header = view->horizontalHeader();
        if (header->isVisible()) {
            const QPoint at = header->viewport()->mapFromGlobal(QPoint(x, y));
            if (header->viewport()->rect().contains(at)) {
                const int column = header->logicalIndexAt(at.x());
                return column >= 0 ? Cell(TGridCellAccessible::kHeaderRow, column) : nullptr;
            }
        }
        const QPoint at = view->viewport()->mapFromGlobal(QPoint(x, y));
        if (!view->viewport()->rect().contains(at))
            return nullptr;
        const int column = header->logicalIndexAt(at.x());
        const int row = Model()->ModelRow(view->RowAt(at.y()));
        return column >= 0 && row >= 0 && row < rowCount() ? Cell(row, column) : nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        const int row = CurrentTableRow();
        return View()->hasFocus() && row >= 0 ? Cell(row, 0) : nullptr;
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return row >= 0 && row < rowCount() && column >= 0 && column < kColumnCount ? Cell(row, column)
                                                                                    : nullptr;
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
    int rowCount() const override { return Model() ? Model()->rowCount() : 0; }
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
        View()->SetCurrentRow(Model()->GridRow(row));
        return isRowSelected(row);
    }
    bool selectColumn(int) override { return false; }
    // One row is always current while there are rows: it cannot be taken away.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { DropCells(); }

private:
    int CurrentTableRow() const {
        if (!Model())
            return -1;
        const int row = Model()->ModelRow(View()->CurrentRow());
        return row >= 0 && row < rowCount() ? row : -1;
    }

    QAccessibleInterface* Cell(int row, int column) const {
        const int index = GridAccessibleCellIndex(row, column);
        if (const QAccessible::Id id = cells_.value(index))
            return QAccessible::accessibleInterface(id);
        auto* cell = new TGridCellAccessible(View(), row, column);
        cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    // A cell names a row and a column; once the rows change it would name another record.
    void DropCells() {
        for (const QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
        cells_.clear();
    }

    mutable QHash<int, QAccessible::Id> cells_;
};

QList<QAccessibleInterface*> TGridCellAccessible::columnHeaderCells() const {
    QAccessibleInterface* table = parent();
    return table ? QList<QAccessibleInterface*>{table->child(column_)} : QList<QAccessibleInterface*>{};
}

}  // namespace

int GridAccessibleCellIndex(int tableRow, int column) { return (tableRow + 1) * kColumnCount + column; }

QAccessibleInterface* GridAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TGridView") && object && object->isWidgetType())
        return new TGridAccessible(static_cast<TGridView*>(object));
    return nullptr;
}

void InstallGridAccessibility() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&GridAccessibleFactory); });
}
