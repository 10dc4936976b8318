#pragma once
// The measures the grid's parts share: every row as high as every other, the titles set in from
// the cell's edges, and the one way a cell's text is placed.

#include <QFontMetrics>
#include <QString>
#include <Qt>

inline constexpr int kGridRowHeight = 18;
// The titles, in the title row and in the fixed header, start this far in from the cell's edges.
inline constexpr int kTitleInset = 2;
inline constexpr Qt::Alignment kCellAlignment = Qt::AlignLeft | Qt::AlignTop;
inline constexpr int kCellTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

// A text wider than its cell ends in an ellipsis, as item views draw it; the whole text is the
// cell's tooltip.
inline QString FittedCellText(const QFontMetrics& metrics, const QString& text, int width) {
    return metrics.elidedText(text, Qt::ElideRight, width, Qt::TextSingleLine);
}
inline bool CellTextClipped(const QFontMetrics& metrics, const QString& text, int width) {
    return metrics.horizontalAdvance(text) > width;
}
