/*
 * Lays out the board for one item type and turns a dropped card into a request to change its
 * status. The constructor fills a scrolled row with one column per listed status and reads the
 * items from the controller just once, so later changes show only in a newly built widget. Columns
 * report opens, votes and drops through their own copies of the callbacks; nothing here alters an
 * item. A drag names its item by uid alone, and the receiving column looks that up among the cards
 * of the whole row. Positions and sizes are computed by hand on each resize, since no layout
 * manages the row.
 */
#include "app/roadmap/roadmap_kanban_widget.h"

#include "app/roadmap/controller_roadmap.h"
#include "app/roadmap/roadmap_item_card_widget.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

namespace {

QRgb kanbanStatusColor(RoadmapItemStatus status)
{
    switch (status) {
    case RoadmapItemStatus::planned:
        return 0xFFF26623;
    case RoadmapItemStatus::inProgress:
        return 0xFFF7951F;
    case RoadmapItemStatus::completed:
        return 0xFF3FB950;
    case RoadmapItemStatus::underReview:
        // Leaves the switch for the return below, which also covers a value outside the enum.
        break;
    }
    return 0xFFFBB03A;
}

// One status column; for staff its body takes cards of other statuses.
class RoadmapKanbanColumn final : public QWidget {
public:
    RoadmapKanbanColumn(RoadmapItemStatus status, const QList<RoadmapItemModel> &items,
                        const std::optional<QString> &viewerUid, bool staff,
                        const RoadmapKanbanWidget::Actions &actions, QWidget *parent)
        : QWidget(parent), m_status(status), m_actions(actions)
    {
        setObjectName(QStringLiteral("RoadmapKanbanColumn:") + roadmapItemStatusToWire(status));
        // Without this flag Qt sends the column no drag events, so the handlers below run for
        // staff only.
        setAcceptDrops(staff);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(8);
        auto *header = new QHBoxLayout;
        auto *dot = new QLabel(this);
        dot->setFixedSize(10, 10);
        // The radius is half of the fixed size of 10, which makes the square label a circle.
        // HexArgb writes #AARRGGBB, a form Qt style sheets read with its alpha.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;")
                               .arg(rgba(kanbanStatusColor(status)).name(QColor::HexArgb)));
        header->addWidget(dot);
        auto *label = new QLabel(roadmapItemStatusLabel(status), this);
        label->setFont(orvaneFont(13, 700));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(OrvaneColors::text).name(QColor::HexArgb)));
        header->addWidget(label, 1);
        auto *count = new QLabel(QString::number(items.size()), this);
        count->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(OrvaneColors::mutedText).name(QColor::HexArgb)));
        header->addWidget(count);
        column->addLayout(header);
        if (items.isEmpty()) {
            const QString empty = !staff ? QStringLiteral("Nothing here yet")
                                  : status == RoadmapItemStatus::underReview ? QStringLiteral("No submissions yet")
                                                                              : QStringLiteral("Drop items here");
            auto *none = new QLabel(empty, this);
            none->setAlignment(Qt::AlignCenter);
            none->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(OrvaneColors::faintText).name(QColor::HexArgb)));
            column->addWidget(none, 1);
            // The placeholder has already taken all the spare height, so the card loop and the
            // closing stretch are skipped.
            return;
        }
        for (const RoadmapItemModel &item : items) {
            // The callbacks and the item are captured by value because the card outlives this
            // constructor's reference parameters. A viewer without a uid counts as not having
            // voted.
            column->addWidget(new RoadmapItemCardWidget(
                item, viewerUid && item.hasVoted(*viewerUid), [open = actions.open, item] { open(item); },
                [vote = actions.vote, item] { vote(item); }, staff, staff, this));
        }
        // Takes up the spare height, so a few cards stay at the top at their own size instead of
        // spreading over a tall column.
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = rgba(m_highlighted ? OrvaneColors::accent : OrvaneColors::baseSurface);
        fill.setAlphaF(m_highlighted ? 0.08 : 1.0);
        QColor border = rgba(m_highlighted ? OrvaneColors::accent : OrvaneColors::hairline);
        if (m_highlighted)
            border.setAlphaF(0.45);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        // The one pixel wide pen is centred on the outline, so the half pixel inset keeps the
        // whole border inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        // A card of this column's own status is turned down on entry, so the column doesn't light
        // up for a drop that would change nothing.
        if (const auto item = draggedItem(event->mimeData()); item && item->status != m_status) {
            m_highlighted = true;
            update();
            event->acceptProposedAction();
            return;
        }
        event->ignore();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override
    {
        m_highlighted = false;
        update();
    }
    void dropEvent(QDropEvent *event) override
    {
        // Qt sends no leave event when a drag ends in a drop, so the highlight has to be cleared
        // here too, whether or not the drop is taken.
        m_highlighted = false;
        update();
        const auto item = draggedItem(event->mimeData());
        // The checks of the drag's entry are made again, together with one for the callback, which
        // may be empty.
        if (!item || item->status == m_status || !m_actions.changeStatus) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        m_actions.changeStatus(*item, m_status);
    }

private:
    // The board's own item named by a drag, from whichever column it left.
    std::optional<RoadmapItemModel> draggedItem(const QMimeData *mime) const
    {
        if (!mime || !mime->hasFormat(RoadmapItemCardWidget::dragMimeType))
            return std::nullopt;
        const QString id = QString::fromUtf8(mime->data(RoadmapItemCardWidget::dragMimeType));
        // The parent is the row that holds all columns, and findChildren searches it recursively,
        // so cards of the other columns are found. A uid with no card on this board, such as one
        // dragged from a board of the other type, gives none.
        for (const auto *card : parentWidget()->findChildren<const RoadmapItemCardWidget *>()) {
            if (card->item().uid == id)
                return card->item();
        }
        return std::nullopt;
    }

    RoadmapItemStatus m_status;
    RoadmapKanbanWidget::Actions m_actions;
    bool m_highlighted = false;
};

} // namespace

double RoadmapKanbanWidget::columnWidth(double available)
{
    // The three gaps come off first: 1036 gives (1036 - 36) / 4 = 250. Below 836 the quarter falls
    // under 200 and the minimum takes over.
    return std::max(kMinColumnWidth, (available - 3 * kGap) / 4);
}

RoadmapKanbanWidget::RoadmapKanbanWidget(const ControllerRoadmap &controller, RoadmapItemType type,
                                         std::optional<QString> viewerUid, Actions actions, QWidget *parent)
    : QWidget(parent)
{
    const bool staff = controller.canManageItems();
    // Cleared before the columns copy the actions, so for other viewers no column holds a way to
    // change a status.
    if (!staff)
        actions.changeStatus = nullptr;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from card to card, not to the scrolling frame around them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The row keeps the size layoutColumns() gives it; a resizable one would be fitted to the
    // viewport by the scroll area.
    m_scroll->setWidgetResizable(false);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it and its columns.
    m_row = new QWidget;
    for (RoadmapItemStatus status : roadmapItemStatuses())
        m_columns.append(
            new RoadmapKanbanColumn(status, controller.itemsForStatus(status, type), viewerUid, staff, actions, m_row));
    m_scroll->setWidget(m_row);
    outer->addWidget(m_scroll);
}

void RoadmapKanbanWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
}

void RoadmapKanbanWidget::layoutColumns()
{
    // The board's own size: the scroll area's viewport may not follow yet.
    const double available = width();
    const double width = columnWidth(available);
    // At 700 wide the columns stay at 200, so the total is 836 and the board scrolls. At 1036 the
    // total equals the width and it doesn't.
    const int total = int(std::ceil(4 * width + 3 * kGap));
    const bool scrolls = total > available;
    int height = this->height() - (scrolls ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0) - 2;
    // The tallest column sets one height for all, so a short column can still be dropped on along
    // its full length, and a long one scrolls vertically.
    for (QWidget *column : m_columns)
        height = std::max(height, column->sizeHint().height());
    m_row->resize(std::max(total, int(available)), height);
    // Each offset is rounded from its exact position, so fractions don't add up from column to
    // column: at a width of 241.25 the offsets are 0, 253, 507 and 760.
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        m_columns.at(i)->setGeometry(int(std::round(i * (width + kGap))), 0, int(std::round(width)), height);
}

} // namespace orvane
