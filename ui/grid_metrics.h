#pragma once
// The measures the grid's parts share: every row as high as every other, the titles set in from
// the cell's edges, and the one way a cell's text is placed.

#include <Qt>

inline constexpr int kGridRowHeight = 18;
// The titles, in the title row and in the fixed header, start this far in from the cell's edges.
inline constexpr int kTitleInset = 2;
inline constexpr Qt::Alignment kCellAlignment = Qt::AlignLeft | Qt::AlignTop;
inline constexpr int kCellTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
