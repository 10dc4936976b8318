#include "ui/directory_grid.h"

#include "directory/exceptions.h"

#include <QHeaderView>
#include <QStringList>

#include <algorithm>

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
