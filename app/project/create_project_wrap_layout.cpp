/*
 * Flows layout items left to right and starts a new row when the next one would pass the right
 * edge. One routine, arrange, does both the measuring and the placing, so the height reported for
 * a width matches the rows laid out at that width.
 */
#include "app/project/create_project_wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace orvane {

CreateProjectWrapLayout::CreateProjectWrapLayout(int gap, QWidget *parent) : QLayout(parent), m_gap(gap)
{
    setContentsMargins(0, 0, 0, 0);
}

CreateProjectWrapLayout::~CreateProjectWrapLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void CreateProjectWrapLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *CreateProjectWrapLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem *CreateProjectWrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize CreateProjectWrapLayout::sizeHint() const { return minimumSize(); }

// The widest item sets the minimum width, since an item can take a row alone; the height of
// several rows comes from heightForWidth.
QSize CreateProjectWrapLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int CreateProjectWrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void CreateProjectWrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int CreateProjectWrapLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // The first item of a row never wraps, so one that is too wide overflows instead of
        // leaving an empty row. QRect::right() is x + width - 1, hence the + 1. With gap 8 and
        // width 100, items 40 wide start at 0 and 48; a third would end at 136, so it wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + m_gap;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_gap;
        rowHeight = std::max(rowHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    return y + rowHeight - rect.y() + m.bottom();
}

} // namespace orvane
