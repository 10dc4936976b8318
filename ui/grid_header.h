#pragma once
// The fixed title row: a header as high as a row, the titles drawn 2 pixels in. Its section sizes
// are the grid's column widths, also while it is hidden.

#include <QHeaderView>

class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;
};
