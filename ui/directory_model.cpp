#include "ui/directory_model.h"

#include "output/shown_text.h"
#include "ui/grid_metrics.h"
#include "ui/qt_text.h"

#include <algorithm>
#include <string>

TDirectoryModel::TDirectoryModel(const TDirectoryStore& store, const TChoice& choice, QObject* parent)
    : QAbstractTableModel(parent), store_(store), choice_(choice) {}

int TDirectoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rowCount_ - fixedRows_;
}

int TDirectoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TDirectoryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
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
    case Qt::DisplayRole: return Title(section);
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

QString TDirectoryModel::Title(int column) const {
    return column >= 0 && column < kColumnCount ? titles_[static_cast<std::size_t>(column)] : QString();
}

QString TDirectoryModel::CellText(int column, int row) const {
    if (column < 0 || column >= kColumnCount || row < 0)
        return {};
    if (row == 0)
        return Title(column);
    const std::int32_t recNo = choice_.Get(row - 1);
    const std::span<const TAddressRecord> records = store_.Records();
    if (recNo < 0 || static_cast<std::size_t>(recNo) >= records.size())
        return {};
    const TRecordTexts texts(store_, records[static_cast<std::size_t>(recNo)]);
    return FromCp1251(ShownText(texts[column]));
}

QString TDirectoryModel::ListText(int count) const {
    QString text;
    for (int c = 0; c < kColumnCount; ++c)
        text += (c ? QStringLiteral("\t") : QString()) + Title(c);
    text += QLatin1Char('\n');
    // The rows as shown, decoded once: a hundred thousand rows are six hundred thousand cells.
    const std::span<const TAddressRecord> records = store_.Records();
    std::string rows;
    rows.reserve(static_cast<std::size_t>(std::max(count, 0)) * 64);
    TRecordTexts texts;
    for (int i = 0; i < count; ++i) {
        const std::int32_t recNo = choice_.Get(i);
        if (recNo >= 0 && static_cast<std::size_t>(recNo) < records.size()) {
            texts.Make(store_, records[static_cast<std::size_t>(recNo)]);
            AppendShownRow(rows, texts);
        } else {
            rows.append(kColumnCount - 1, '\t');
        }
        rows += '\n';
    }
    return text + FromCp1251(rows);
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
}
