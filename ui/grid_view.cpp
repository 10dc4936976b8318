#include "ui/grid_view.h"

#include "ui/grid_accessible.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>

TGridView::TGridView(QWidget* parent) : QAbstractScrollArea(parent), header_(new TGridHeader(this)) {
    InstallGridAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(20);
    header_->hide();
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, header_, &QHeaderView::setOffset);
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        UpdateGeometries();
        viewport()->update();
    });
}

void TGridView::SetModel(TDirectoryModel* model) {
    model_ = model;
    header_->setModel(model);
    // The rows come and go through the model's own signals; the view keeps nothing per row.
    for (auto shapeChanged : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, shapeChanged, this, [this] {
            UpdateGeometries();
            ShapeChanged();
        });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        UpdateGeometries();
        ShapeChanged();
    });
    connect(model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
    UpdateGeometries();
}

int TGridView::FixedRows() const { return model_ ? model_->FixedRows() : 0; }
int TGridView::RowCount() const { return model_ ? FixedRows() + model_->rowCount() : 0; }

int TGridView::PageRows() const { return std::max(1, viewport()->height() / kGridRowHeight); }

int TGridView::columnWidth(int column) const {
    return column >= 0 && column < header_->count() ? header_->sectionSize(column) : 0;
}

void TGridView::setColumnWidth(int column, int width) {
    if (column >= 0 && column < header_->count())
        header_->resizeSection(column, std::max(width, 0));
}

int TGridView::ColumnsWidth() const {
    int width = 0;
    for (int c = 0; c < header_->count(); ++c)
        width += header_->sectionSize(c);
    return width;
}

int TGridView::TopRow() const { return FixedRows() + verticalScrollBar()->value(); }

int TGridView::RowsInView() const { return (viewport()->height() + kGridRowHeight - 1) / kGridRowHeight; }

void TGridView::ScrollToTop() {
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void TGridView::SetCurrentRow(int row) {
    const int fixed = FixedRows();
    if (row < fixed || row >= RowCount())
        return;
    const bool moved = row != current_;
    current_ = row;
    QScrollBar* rows = verticalScrollBar();
    const int index = row - fixed;
    if (index < rows->value())
        rows->setValue(index);
    else if (index >= rows->value() + PageRows())
        rows->setValue(index - PageRows() + 1);
    viewport()->update();
    if (moved)
        AnnounceCurrentRow();
}

void TGridView::ShapeChanged() {
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void TGridView::RowsReplaced() {
    ShapeChanged();
    AnnounceCurrentRow();
}

void TGridView::AnnounceCurrentRow() {
    if (announcing_ || !QAccessible::isActive())
        return;
    announcing_ = true;
    QMetaObject::invokeMethod(this, &TGridView::SendCurrentRow, Qt::QueuedConnection);
}

void TGridView::SendCurrentRow() {
    announcing_ = false;
    QAccessibleInterface* cell = GridAccessibleCurrentCell(this);
    if (!cell)
        return;
    if (hasFocus()) {
        QAccessibleEvent focus(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
    QAccessibleEvent selection(cell, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
}

void TGridView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The grid as a whole is named next; the reader then goes on to the row the user stands on.
    AnnounceCurrentRow();
}

QRect TGridView::CellRect(int column, int row) const {
    if (column < 0 || column >= header_->count())
        return {};
    const int width = header_->sectionSize(column);
    return QRect(header_->sectionViewportPosition(column), (row - TopRow()) * kGridRowHeight,
                 std::max(width - 1, 0), kGridRowHeight - 1);
}

bool TGridView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    // A text cut at its cell's edge is shown whole beside the pointer; a text that fits needs none.
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = RowAt(help->pos().y());
    const int column = header_->logicalIndexAt(help->pos().x());
    const QRect cell = CellRect(column, row);
    if (model_ && row < RowCount() && column >= 0 && cell.contains(help->pos())) {
        const QString text = row <= 0 ? TitleText(column, row) : model_->CellText(column, row);
        const int inset = row <= 0 ? kTitleInset : 0;
        if (CellTextClipped(fontMetrics(), text, cell.width() - inset)) {
            QToolTip::showText(help->globalPos(), text, viewport(), cell);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

int TGridView::RowAt(int y) const { return TopRow() + std::max(y, 0) / kGridRowHeight; }

void TGridView::UpdateGeometries() {
    const bool fixedRow = FixedRows() > 0;
    const QMargins margins(0, fixedRow ? kGridRowHeight : 0, 0, 0);
    if (viewportMargins() != margins)
        setViewportMargins(margins);
    header_->setVisible(fixedRow);
    const QRect area = viewport()->geometry();
    header_->setGeometry(area.left(), area.top() - kGridRowHeight, area.width(), kGridRowHeight);

    QScrollBar* rows = verticalScrollBar();
    const int scrolling = std::max(RowCount() - FixedRows(), 0);
    rows->setPageStep(PageRows());
    rows->setRange(0, std::max(scrolling - PageRows(), 0));
    QScrollBar* columns = horizontalScrollBar();
    columns->setPageStep(std::max(area.width(), 1));
    columns->setRange(0, std::max(ColumnsWidth() - area.width(), 0));
    header_->setOffset(columns->value());
}

void TGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateGeometries();
}

void TGridView::scrollContentsBy(int, int) { viewport()->update(); }

QString TGridView::TitleText(int column, int row) const {
    if (!model_)
        return {};
    const int modelRow = model_->ModelRow(row);
    if (modelRow < 0)
        return model_->headerData(column, Qt::Horizontal).toString();
    return model_->data(model_->index(modelRow, column)).toString();
}

void TGridView::DrawCell(QPainter& painter, int column, int row, const QRect& rect, bool selected) const {
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    const QBrush background = palette().brush(group, selected ? QPalette::Highlight : QPalette::Base);

    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, background);
    painter.setBrush(background);
    painter.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter.setFont(font());
    if (row <= 0)
        painter.drawText(
            rect.adjusted(kTitleInset, kTitleInset, 0, 0), kCellTextFlags,
            FittedCellText(painter.fontMetrics(), TitleText(column, row), rect.width() - kTitleInset));
    else if (drawCell_)
        drawCell_(painter, column, row, rect);
    painter.restore();
}

void TGridView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    painter.fillRect(area, palette().brush(QPalette::Base));
    if (!model_)
        return;

    // The rows in view, and nothing else: from the top row down to the first that leaves the view.
    const int top = TopRow();
    const int rows = std::max(std::min(RowCount() - top, area.height() / kGridRowHeight + 1), 0);
    const int left = -horizontalScrollBar()->value();
    const int right = left + ColumnsWidth();
    const int bottom = rows * kGridRowHeight;

    QStyleOption option;
    option.initFrom(this);
    const QColor line = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));

    for (int i = 0; i < rows; ++i) {
        const int row = top + i;
        const int y = i * kGridRowHeight;
        int x = left;
        for (int c = 0; c < header_->count() && x < area.width(); ++c) {
            const int width = header_->sectionSize(c);
            if (width > 1 && x + width > 0)
                DrawCell(painter, c, row, QRect(x, y, width - 1, kGridRowHeight - 1), row == current_);
            x += width;
        }
    }

    // The lines between the cells: one under every row, one right of every column.
    painter.setPen(line);
    for (int i = 0; i < rows; ++i) {
        const int y = i * kGridRowHeight + kGridRowHeight - 1;
        painter.drawLine(left, y, right - 1, y);
    }
    int x = left;
    for (int c = 0; c < header_->count() && x < area.width(); ++c) {
        const int width = header_->sectionSize(c);
        if (width > 0 && x + width > 0)
            painter.drawLine(x + width - 1, 0, x + width - 1, bottom - 1);
        x += width;
    }
}

void TGridView::keyPressEvent(QKeyEvent* event) {
    const int fixed = FixedRows();
    const int last = RowCount() - 1;
    const int row = std::max(current_, fixed);
    QScrollBar* columns = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up: SetCurrentRow(std::max(row - 1, fixed)); break;
    case Qt::Key_Down: SetCurrentRow(std::min(row + 1, last)); break;
    case Qt::Key_PageUp: SetCurrentRow(std::max(row - PageRows(), fixed)); break;
    case Qt::Key_PageDown: SetCurrentRow(std::min(row + PageRows(), last)); break;
    // With whole rows selected, Home and End go to the first and the last row, with or without Ctrl.
    case Qt::Key_Home:
        SetCurrentRow(fixed);
        columns->setValue(0);
        break;
    case Qt::Key_End:
        SetCurrentRow(last);
        columns->setValue(columns->maximum());
        break;
    case Qt::Key_Left: columns->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: columns->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void TGridView::mousePressEvent(QMouseEvent* event) {
    // A click beside the columns or under the last row selects nothing. The right button selects
    // too, so that the row menu acts on the row it was opened on.
    const QPoint at = event->position().toPoint();
    const bool selecting = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    if (selecting && model_ && at.x() < ColumnsWidth() - horizontalScrollBar()->value())
        SetCurrentRow(RowAt(at.y()));
    event->accept();
}

void TGridView::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard the menu opens at the current row's left end.
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const int row = std::max(current_ - TopRow(), 0);
        at = viewport()->mapToGlobal(QPoint(0, std::min(row * kGridRowHeight, viewport()->height() - 1)));
    }
    emit RowMenuRequested(at);
    event->accept();
}

void TGridView::mouseMoveEvent(QMouseEvent* event) {
    // Dragging with the button held moves the selection with the pointer, scrolling at the edges.
    if ((event->buttons() & Qt::LeftButton) && model_) {
        const int y = event->position().toPoint().y();
        const int row = y < 0 ? TopRow() - 1 : y >= viewport()->height() ? TopRow() + PageRows() : RowAt(y);
        SetCurrentRow(std::clamp(row, FixedRows(), RowCount() - 1));
    }
    event->accept();
}
