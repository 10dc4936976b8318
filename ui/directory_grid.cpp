#include "ui/directory_grid.h"

#include "directory/exceptions.h"
#include "ui/qt_text.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>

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
    if (fixedRows != fixedRows_) {
        beginResetModel();
        rowCount_ = rowCount;
        fixedRows_ = fixedRows;
        endResetModel();
        return;
    }
    const int oldRows = rowCount_ - fixedRows_;
    const int newRows = rowCount - fixedRows;
    if (newRows > oldRows) {
        beginInsertRows({}, oldRows, newRows - 1);
        rowCount_ = rowCount;
        endInsertRows();
    } else if (newRows < oldRows) {
        beginRemoveRows({}, newRows, oldRows - 1);
        rowCount_ = rowCount;
        endRemoveRows();
    }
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

// ---- TGridDelegate ----

TGridDelegate::TGridDelegate(const TDirectoryModel& model, TDrawCell drawCell, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), drawCell_(std::move(drawCell)) {}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    const int row = model_.GridRow(index.row());
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    const QBrush background = option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base);

    painter->save();
    painter->setClipRect(option.rect);
    painter->fillRect(option.rect, background);
    painter->setBrush(background);
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    if (row <= 0)
        painter->drawText(option.rect.adjusted(kTitleInset, kTitleInset, 0, 0), kCellTextFlags,
                          model_.CellText(index.column(), row));
    else if (drawCell_)
        drawCell_(*painter, index.column(), row, option.rect);
    painter->restore();
}

QSize TGridDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {0, kGridRowHeight};
}

// ---- TDirectoryGrid ----

TDirectoryGrid::TDirectoryGrid(QTableView* view, const TDirectoryStore& store, const TChoice& choice,
                               TGridDelegate::TDrawCell drawCell, QObject* parent)
    : QObject(parent), view_(view), model_(new TDirectoryModel(store, choice, this)),
      header_(new TGridHeader(view)) {
    view_->setHorizontalHeader(header_);
    view_->setModel(model_);
    view_->setItemDelegate(new TGridDelegate(*model_, std::move(drawCell), view_));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setTabKeyNavigation(false);
    view_->setWordWrap(false);
    view_->setCornerButtonEnabled(false);
    view_->setShowGrid(true);

    // Every row is as high as every other: the view never asks a row for its size, so a selection of
    // millions of rows costs nothing per row.
    QHeaderView* rows = view_->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(0);
    rows->setDefaultSectionSize(kGridRowHeight);

    for (int c = 0; c < kColumnCount; ++c)
        SetColWidth(c, widths_[static_cast<std::size_t>(c)]);
    connect(header_, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!settingWidth_ && column >= 0 && column < kColumnCount)
            widths_[static_cast<std::size_t>(column)] = size;
    });
    header_->setVisible(FixedRows() > 0);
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
    header_->setVisible(fixedRows > 0);
    if (fixedChanged || row < fixedRows) {
        // A new number of fixed rows starts the grid afresh: the first row under them is current
        // and the view is back at the top.
        row = fixedRows;
        view_->verticalScrollBar()->setValue(0);
        view_->horizontalScrollBar()->setValue(0);
    }
    SetRow(std::min(row, rowCount - 1));
}

int TDirectoryGrid::Row() const {
    const QModelIndex current = view_->selectionModel()->currentIndex();
    return current.isValid() ? model_->GridRow(current.row()) : -1;
}

void TDirectoryGrid::SetRow(int row) {
    const int modelRow = model_->ModelRow(row);
    if (modelRow < 0 || modelRow >= model_->rowCount())
        return;
    view_->selectionModel()->setCurrentIndex(model_->index(modelRow, 0),
                                             QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
}

int TDirectoryGrid::TopRow() const {
    const int modelRow = view_->rowAt(0);
    return model_->GridRow(modelRow < 0 ? 0 : modelRow);
}

void TDirectoryGrid::SetColWidth(int column, int width) {
    if (column < 0 || column >= kColumnCount)
        return;
    widths_[static_cast<std::size_t>(column)] = width;
    settingWidth_ = true;
    view_->setColumnWidth(column, std::max(width, 0));
    settingWidth_ = false;
}

void TDirectoryGrid::Repaint() {
    view_->viewport()->repaint();
    if (header_->isVisible())
        header_->viewport()->repaint();
}

int FreeWidthShare(int freeWidth, int tenths) {
    const long long product = static_cast<long long>(freeWidth) * tenths;
    long long share = product / 10;  // truncates toward zero
    if (freeWidth != 0 && freeWidth % 10 == 0)
        share += freeWidth > 0 ? -1 : 1;
    return static_cast<int>(share);
}
