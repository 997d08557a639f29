/*
 * Lays out one board page from top to bottom: heading, open count, a hint for managers, the kanban
 * and, if the viewer has submissions, a strip of cards that scrolls sideways. The labels and the
 * strip are filled from the controller once, in the constructor. The strip's cards use the same
 * open action that is handed to the kanban.
 */
#include "app/roadmap/roadmap_type_board_tab.h"

#include "app/roadmap/controller_roadmap.h"
#include "app/roadmap/roadmap_item_card_widget.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel *boardLabel(const QString &text, double pixels, int weight, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format and could render text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(orvaneFont(pixels, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(color).name(QColor::HexArgb)));
    return label;
}

} // namespace

QString RoadmapTypeBoardTab::openLine(int open)
{
    return open == 1 ? QStringLiteral("1 open · sorted by votes")
                     : QString::number(open) + QStringLiteral(" open · sorted by votes");
}

RoadmapTypeBoardTab::RoadmapTypeBoardTab(const ControllerRoadmap &controller, RoadmapItemType type,
                                         std::optional<QString> viewerUid, RoadmapKanbanWidget::Actions actions,
                                         QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(6);
    column->addWidget(boardLabel(type == RoadmapItemType::feature ? QStringLiteral("Feature requests")
                                                                  : QStringLiteral("Bugs"),
                                 24, 700, OrvaneColors::text, this));
    column->addWidget(boardLabel(openLine(controller.countOpenForType(type)), 13, 400, OrvaneColors::mutedText, this));
    // The hint needs both the right to manage items and at least one item in review; other viewers
    // see only the open count.
    const int inReview = controller.countForStatus(type, RoadmapItemStatus::underReview);
    if (controller.canManageItems() && inReview > 0)
        column->addWidget(boardLabel(QString::number(inReview) +
                                         QStringLiteral(" in review — drag a card to Planned, or open it to change status"),
                                     13, 400, OrvaneColors::amber, this));
    column->addSpacing(8);
    // This copy must come before the move below, which may leave actions.open empty; the
    // submission cards still need it.
    const auto open = actions.open;
    m_kanban = new RoadmapKanbanWidget(controller, type, viewerUid, std::move(actions), this);
    column->addWidget(m_kanban, 1);

    // The kanban is already in place here, so returning early for a viewer without submissions
    // leaves kanban() valid.
    const QList<RoadmapItemModel> mine = controller.mySubmissions(type, viewerUid);
    if (mine.isEmpty())
        return;
    column->addSpacing(8);
    column->addWidget(boardLabel(QStringLiteral("Your submissions"), 15, 700, OrvaneColors::text, this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from card to card, not to the scrolling frame around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The cards are 88 high; the other 14 leave room for the horizontal scroll bar, since the
    // vertical one is off.
    scroll->setFixedHeight(88 + 14);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto *strip = new QWidget(scroll);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (const RoadmapItemModel &item : mine) {
        // Without a viewer the card shows no vote, and the check keeps the empty optional from
        // being dereferenced. The handler holds its own copy of the item because the list ends
        // with the constructor.
        auto *card = new RoadmapItemCardWidget(item, viewerUid && item.hasVoted(*viewerUid), [open, item] { open(item); },
                                               nullptr, false, false, strip);
        card->setCardName(QStringLiteral("RoadmapSubmissionCard:") + item.uid);
        card->setFixedSize(280, 88);
        row->addWidget(card);
    }
    // Takes up the spare width, so that a few cards stay together at the left.
    row->addStretch(1);
    scroll->setWidget(strip);
    column->addWidget(scroll);
}

} // namespace orvane
