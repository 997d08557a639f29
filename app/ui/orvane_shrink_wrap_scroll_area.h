#pragma once

#include <QScrollArea>

namespace orvane {

// A scroll area as tall as its content, up to the room its parent gives it:
// when the content shrinks (a search that leaves a few rows, or none) the
// panel round it shrinks too, and content taller than the room scrolls. A
// plain QScrollArea keeps the size hint its content had when first asked.
class OrvaneShrinkWrapScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit OrvaneShrinkWrapScrollArea(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace orvane
