#include "ui/directory_grid.h"

#include "directory/exceptions.h"
#include "ui/qt_text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyleOptionHeader>

#include <algorithm>

namespace {

constexpr Qt::Alignment kCellAlignment = Qt::AlignLeft | Qt::AlignTop;
constexpr int kCellTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

}  // namespace

// ---- TDirectoryModel ----

TDirectoryModel::TDirectoryModel(const TDirectoryStore& store, const TChoice& choice, QObject* parent)
    : QAbstractTableModel(parent), store_(store), choice_(choice) {}

int TDirectoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rowCount_ - fixedRows_;
}

int TDirectoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TDirectoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: return CellText(index.column(), GridRow(index.row()));
    case Qt::TextAlignmentRole: return QVariant::fromValue(kCellAlignment);
    default: return {};
    }
}

QVariant TDirectoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole: return titles_[static_cast<std::size_t>(section)];
    case Qt::TextAlignmentRole: return QVariant::fromValue(kCellAlignment);
    default: return {};
    }
}

Qt::ItemFlags TDirectoryModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TDirectoryModel::SetTitle(int column, const QString& title) {
    if (column < 0 || column >= kColumnCount)
        return;
    titles_[static_cast<std::size_t>(column)] = title;
    if (fixedRows_ > 0)
        emit headerDataChanged(Qt::Horizontal, column, column);
    else if (rowCount_ > 0)
        emit dataChanged(index(0, column), index(0, column));
}

QString TDirectoryModel::CellText(int column, int row) const {
    if (column < 0 || column >= kColumnCount || row < 0)
        return {};
    if (row == 0)
        return titles_[static_cast<std::size_t>(column)];
    const std::int32_t recNo = choice_.Get(row - 1);
    const std::span<const TAddressRecord> records = store_.Records();
    if (recNo < 0 || static_cast<std::size_t>(recNo) >= records.size())
        return {};
    return FromCp1251(RecordCellText(store_, records[static_cast<std::size_t>(recNo)], column));
}

void TDirectoryModel::SetShape(int rowCount, int fixedRows) {
    const int oldRows = rowCount_ - fixedRows_;
    const int newRows = rowCount - fixedRows;
    if (fixedRows != fixedRows_) {
        beginResetModel();
        rowCount_ = rowCount;
        fixedRows_ = fixedRows;
        endResetModel();
    } else if (newRows > oldRows) {
        beginInsertRows({}, oldRows, newRows - 1);
        rowCount_ = rowCount;
        endInsertRows();
    } else if (newRows < oldRows) {
        beginRemoveRows({}, newRows, oldRows - 1);
        rowCount_ = rowCount;
        endRemoveRows();
    }
    emit ShapeChanged();
}

// ---- TGridHeader ----

TGridHeader::TGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionsMovable(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(0);
    setStretchLastSection(false);
    setDefaultAlignment(kCellAlignment);
}

QSize TGridHeader::sizeHint() const {
    return {QHeaderView::sizeHint().width(), kGridRowHeight};
}

void TGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid() || !model())
        return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    painter->save();
    painter->setClipRect(rect);
    painter->setFont(font());
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(rect.adjusted(kTitleInset, kTitleInset, 0, 0), kCellTextFlags,
                      model()->headerData(logicalIndex, Qt::Horizontal).toString());
    painter->restore();
}

// ---- TGridView ----

TGridView::TGridView(QWidget* parent) : QAbstractScrollArea(parent), header_(new TGridHeader(this)) {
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
    connect(model, &TDirectoryModel::ShapeChanged, this, &TGridView::UpdateGeometries);
    connect(model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
    UpdateGeometries();
}

int TGridView::FixedRows() const { return model_ ? model_->FixedRows() : 0; }
int TGridView::RowCount() const { return model_ ? model_->GridRowCount() : 0; }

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

void TGridView::ScrollToTop() {
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void TGridView::SetCurrentRow(int row) {
    const int fixed = FixedRows();
    if (row < fixed || row >= RowCount())
        return;
    current_ = row;
    QScrollBar* rows = verticalScrollBar();
    const int index = row - fixed;
    if (index < rows->value())
        rows->setValue(index);
    else if (index >= rows->value() + PageRows())
        rows->setValue(index - PageRows() + 1);
    viewport()->update();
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

void TGridView::DrawCell(QPainter& painter, int column, int row, const QRect& rect, bool selected) const {
    const QPalette::ColorGroup group = !isEnabled()      ? QPalette::Disabled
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
        painter.drawText(rect.adjusted(kTitleInset, kTitleInset, 0, 0), kCellTextFlags,
                         model_ ? model_->CellText(column, row) : QString());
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
    const bool control = event->modifiers() & Qt::ControlModifier;
    QScrollBar* columns = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up: SetCurrentRow(std::max(row - 1, fixed)); break;
    case Qt::Key_Down: SetCurrentRow(std::min(row + 1, last)); break;
    case Qt::Key_PageUp: SetCurrentRow(std::max(row - PageRows(), fixed)); break;
    case Qt::Key_PageDown: SetCurrentRow(std::min(row + PageRows(), last)); break;
    // Without Ctrl, Home and End go to the first and the last column: with whole rows selected
    // that moves the view sideways only.
    case Qt::Key_Home:
        if (control)
            SetCurrentRow(fixed);
        columns->setValue(0);
        break;
    case Qt::Key_End:
        if (control)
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
    // A click beside the columns or under the last row selects nothing.
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && model_ && at.x() < ColumnsWidth() - horizontalScrollBar()->value())
        SetCurrentRow(RowAt(at.y()));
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

// ---- TDirectoryGrid ----

TDirectoryGrid::TDirectoryGrid(TGridView* view, const TDirectoryStore& store, const TChoice& choice,
                               TGridView::TDrawCell drawCell, QObject* parent)
    : QObject(parent), view_(view), model_(new TDirectoryModel(store, choice, this)) {
    view_->SetModel(model_);
    view_->SetDrawCell(std::move(drawCell));
    for (int c = 0; c < kColumnCount; ++c)
        SetColWidth(c, widths_[static_cast<std::size_t>(c)]);
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!settingWidth_ && column >= 0 && column < kColumnCount)
            widths_[static_cast<std::size_t>(column)] = size;
    });
}

QString TDirectoryGrid::RowText(int row) const {
    QStringList texts;
    for (int c = 0; c < kColumnCount; ++c)
        texts << CellText(c, row);
    return texts.join(QLatin1Char('\t'));
}

void TDirectoryGrid::SetRowCount(int rowCount) {
    rowCount = std::max(rowCount, 1);
    ApplyShape(rowCount, std::min(FixedRows(), rowCount - 1));
}

void TDirectoryGrid::SetFixedRows(int fixedRows) {
    // One fixed row at most: the header row of the titles.
    if (fixedRows < 0 || fixedRows > 1 || fixedRows >= RowCount())
        throw Exception("Fixed row count must be less than row count");
    if (fixedRows != FixedRows())
        ApplyShape(RowCount(), fixedRows);
}

void TDirectoryGrid::ApplyShape(int rowCount, int fixedRows) {
    const bool fixedChanged = fixedRows != FixedRows();
    int row = Row();
    model_->SetShape(rowCount, fixedRows);
    if (fixedChanged || row < fixedRows) {
        // A new number of fixed rows starts the grid afresh: the first row under them is current
        // and the view is back at the top.
        row = fixedRows;
        view_->ScrollToTop();
    }
    SetRow(std::min(row, rowCount - 1));
}

void TDirectoryGrid::SetColWidth(int column, int width) {
    if (column < 0 || column >= kColumnCount)
        return;
    widths_[static_cast<std::size_t>(column)] = width;
    settingWidth_ = true;
    view_->setColumnWidth(column, width);
    settingWidth_ = false;
}

void TDirectoryGrid::Repaint() {
    view_->viewport()->repaint();
    if (view_->horizontalHeader()->isVisible())
        view_->horizontalHeader()->viewport()->repaint();
}

int FreeWidthShare(int freeWidth, int tenths) {
    const long long product = static_cast<long long>(freeWidth) * tenths;
    long long share = product / 10;  // truncates toward zero
    if (freeWidth != 0 && freeWidth % 10 == 0)
        share += freeWidth > 0 ? -1 : 1;
    return static_cast<int>(share);
}
