#pragma once
// The grid's rows as a table model that holds no directory text: the titles, and every other row
// worked out on demand from entry r - 1 of the selection and the store. Row counts follow the
// grid's rules: of RowCount rows the first FixedRows (0 or 1) are the header, served as the
// horizontal header's data; the model's rows are the rows under it.

#include "directory/directory_store.h"
#include "output/record_text.h"
#include "search/choice.h"

#include <QAbstractTableModel>

#include <array>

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
    QString Title(int column) const;
    // The text of a cell in grid rows, as shown: row 0 the titles, row r the record of selection
    // entry r - 1.
    // A column outside 0 to 5, or a row without a record, gives the empty text.
    QString CellText(int column, int row) const;

    // The titles and the first count entries of the selection, a line each, the texts as shown
    // separated by TAB and every line ended by a line feed.
    QString ListText(int count) const;

    int GridRowCount() const { return rowCount_; }
    int FixedRows() const { return fixedRows_; }
    // Changes the shape; the rows come and go at the end, a new number of fixed rows resets.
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
