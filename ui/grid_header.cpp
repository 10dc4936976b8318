#include "ui/grid_header.h"

#include "ui/grid_metrics.h"

#include <QPainter>
#include <QStyleOptionHeader>

TGridHeader::TGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // A click on a title is a command (the main window says which); a border still drags.
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionsMovable(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setMinimumSectionSize(0);
    setStretchLastSection(false);
    setDefaultAlignment(kCellAlignment);
}

QSize TGridHeader::sizeHint() const { return {QHeaderView::sizeHint().width(), kGridRowHeight}; }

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
