#include "ui/grid_header.h"

#include "ui/grid_metrics.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolTip>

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
                      FittedCellText(painter->fontMetrics(),
                                     model()->headerData(logicalIndex, Qt::Horizontal).toString(),
                                     rect.width() - kTitleInset));
    painter->restore();
}

bool TGridHeader::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip || !model())
        return QHeaderView::viewportEvent(event);
    // A title cut at its column's edge is shown whole; the model gives no tooltip of its own.
    const auto* help = static_cast<QHelpEvent*>(event);
    const int column = logicalIndexAt(help->pos());
    if (column >= 0) {
        const QString title = model()->headerData(column, Qt::Horizontal).toString();
        if (CellTextClipped(fontMetrics(), title, sectionSize(column) - kTitleInset)) {
            const QRect section(sectionViewportPosition(column), 0, sectionSize(column), height());
            QToolTip::showText(help->globalPos(), title, viewport(), section);
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}
