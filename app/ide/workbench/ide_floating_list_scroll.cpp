/*
 * Builds a scroll area around a column widget and returns both with the column's layout, ready for
 * rows.
 */
#include "app/ide/workbench/ide_floating_list_scroll.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

IdeFloatingListScroll::Parts IdeFloatingListScroll::create(QWidget *parent, int verticalMargin, int spacing)
{
    Parts parts;
    parts.scroll = new QScrollArea(parent);
    parts.scroll->setFrameShape(QFrame::NoFrame);
    // Makes the column follow the viewport's width.
    parts.scroll->setWidgetResizable(true);
    parts.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    parts.list = new QWidget;
    parts.layout = new QVBoxLayout(parts.list);
    parts.layout->setContentsMargins(0, verticalMargin, 0, verticalMargin);
    parts.layout->setSpacing(spacing);
    parts.scroll->setWidget(parts.list);
    parts.scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns the background fill on for the widget it is given.
    parts.list->setAutoFillBackground(false);
    return parts;
}

} // namespace orvane
