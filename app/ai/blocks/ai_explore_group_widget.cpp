/*
 * Shows a run of explore actions as a header with counts per family and, when expanded, one line
 * widget per action. The constructor takes the expansion state from the shared store, builds the
 * header and then fills the lines box. A tap on the header flips the state, rebuilds the lines,
 * writes the state back and announces the layout change. The actions and the live flag are set at
 * construction, so the header text is computed just once.
 */
#include "app/ai/blocks/ai_explore_group_widget.h"

#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/blocks/ai_explore_group_helper.h"
#include "app/ai/blocks/ai_explore_line_widget.h"
#include "app/ai/blocks/ai_tap_row_widget.h"
#include "app/ai/blocks/ai_work_log_duration_helper.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <array>

namespace orvane {
namespace {

constexpr int kExploreGroupHeaderHeight = 28;
constexpr int kExploreGroupLineIndent = 14;
constexpr int kExploreGroupLineGap = 1;
constexpr int kExploreGroupChevronSize = 14;

// Sets the order of the header's parts and, through its size, the length of the count array that
// is indexed by family value. A new family has to be added here as well, or its index would run
// past that array.
constexpr std::array kExploreGroupFamilyOrder{
    AiExploreFamily::file,  AiExploreFamily::search, AiExploreFamily::map,    AiExploreFamily::web,
    AiExploreFamily::fetch, AiExploreFamily::task,   AiExploreFamily::submit, AiExploreFamily::image,
};

void exploreGroupStyleHeaderLabel(QLabel *label, const QWidget *context)
{
    label->setTextFormat(Qt::PlainText);
    TextStyleSpec style;
    style.size = CustomTextSize::size12(context);
    style.weight = 500;
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, rgba(OrvaneColors::faintText));
    label->setPalette(palette);
}

// The group's header: one control holding its label and chevron, so Tab
// stops on it and the ring shows what Return or Space will toggle.
class ExploreGroupHeaderRow : public AiTapRowWidget {
public:
    ExploreGroupHeaderRow(QWidget *row, QWidget *parent) : AiTapRowWidget(parent)
    {
        OrvaneFocusRing::track();
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The base paints first so that the ring lies on top of it.
        AiTapRowWidget::paintEvent(event);
        QPainter painter(this);
        OrvaneFocusRing::paintIfShown(this, painter, QRectF(rect()), 4);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        AiTapRowWidget::focusInEvent(event);
        // The ring is drawn in paintEvent, so gaining or losing focus has to ask for a repaint.
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        AiTapRowWidget::focusOutEvent(event);
        update();
    }
};

} // namespace

AiExploreGroupWidget::AiExploreGroupWidget(const QList<AiExploreActivity> &explores, bool live,
                                           const QString &messageId, const QString &blockId, QWidget *parent)
    : QWidget(parent), m_explores(explores), m_live(live),
      m_storeKey(AiWorkLogExpansionStore::expansionStoreKey(messageId, blockId))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // For an empty group the header, chevron and lines box stay null. _rebuildLines uses them
    // unchecked, but the early return skips it here, and without a header no tap can reach it
    // later.
    if (m_explores.isEmpty())
        return;
    // Must be read before _rebuildLines, which picks the chevron and decides on the lines from it.
    m_expanded = AiWorkLogExpansionStore::instance().expandedForMount(m_storeKey);

    // Made without a parent; the header row's layout takes it over below.
    auto *row = new QWidget;
    row->setFixedHeight(kExploreGroupHeaderHeight);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(4);
    const QString header = _headerLabel(m_explores, m_live);
    if (m_live) {
        auto *shimmer = new OrvaneShimmerText(header);
        exploreGroupStyleHeaderLabel(shimmer->label(), this);
        // The label belongs to the shimmer, but m_headerLabel points at it so that headerText()
        // reads live and finished headers the same way.
        m_headerLabel = shimmer->label();
        m_headerShimmering = true;
        rowLayout->addWidget(shimmer);
    } else {
        m_headerLabel = new QLabel(header);
        exploreGroupStyleHeaderLabel(m_headerLabel, this);
        rowLayout->addWidget(m_headerLabel);
    }
    m_chevron = new QLabel;
    m_chevron->setFixedSize(kExploreGroupChevronSize, kExploreGroupChevronSize);
    rowLayout->addWidget(m_chevron);
    rowLayout->addStretch(1);

    m_header = new ExploreGroupHeaderRow(row, this);
    connect(m_header, &AiTapRowWidget::tapped, this, &AiExploreGroupWidget::_toggleExpanded);
    layout->addWidget(m_header);

    m_linesBox = new QWidget(this);
    m_linesLayout = new QVBoxLayout(m_linesBox);
    m_linesLayout->setContentsMargins(kExploreGroupLineIndent, 2, 0, 0);
    m_linesLayout->setSpacing(kExploreGroupLineGap);
    layout->addWidget(m_linesBox);
    _rebuildLines();
}

double AiExploreGroupWidget::estimatedExtent(int lineCount, bool expanded)
{
    // A missing or negative line count is treated like a collapsed group.
    if (!expanded || lineCount <= 0)
        return 28;
    // 36 is an allowance per line, not a measured height; the rest are the 1 px gaps between lines
    // and the box's top margin of 2. Three lines give 28 + 108 + 2 + 2 = 140.
    return 28 + lineCount * 36 + (lineCount - 1) + 2;
}

QString AiExploreGroupWidget::_headerLabel(const QList<AiExploreActivity> &explores, bool live)
{
    std::array<qint64, kExploreGroupFamilyOrder.size()> counts{};
    qint64 totalMs = 0;
    for (const AiExploreActivity &explore : explores) {
        ++counts[size_t(AiExploreGroupHelper::familyOf(explore.kind))];
        // An action without a duration adds nothing to the total but is still counted.
        totalMs += explore.durationMs.value_or(0);
    }
    QStringList parts;
    for (AiExploreFamily family : kExploreGroupFamilyOrder) {
        // Families with no action are left out: three reads and one glob give "3 files, 1 search".
        const qint64 count = counts[size_t(family)];
        if (count > 0)
            parts << QString::number(count) + AiExploreGroupHelper::headerWord(family, count);
    }
    const QString label = (live ? QStringLiteral("Exploring ") : QStringLiteral("Explored ")) + parts.join(QStringLiteral(", "));
    // A total of 0 ms, as when no action has a duration, leaves the label without a time.
    return totalMs >= 1 ? AiWorkLogDurationHelper::withDuration(totalMs, label) : label;
}

QString AiExploreGroupWidget::headerText() const { return m_headerLabel ? m_headerLabel->text() : QString(); }

QString AiExploreGroupWidget::chevronIconName() const
{
    return m_expanded ? QStringLiteral("expand_more") : QStringLiteral("chevron_right");
}

void AiExploreGroupWidget::_toggleExpanded()
{
    // The flip comes first because _rebuildLines reads the new value; the notification goes last,
    // once the lines match it. Without a store key the state lives only in this widget.
    m_expanded = !m_expanded;
    _rebuildLines();
    if (m_storeKey)
        AiWorkLogExpansionStore::instance().setExpanded(*m_storeKey, m_expanded);
    AiChatUserLayoutChangeNotification::dispatch(this);
}

void AiExploreGroupWidget::_rebuildLines()
{
    m_chevron->setPixmap(OrvaneIcons::pixmap(chevronIconName(), kExploreGroupChevronSize, rgba(OrvaneColors::faintText),
                                             devicePixelRatioF()));
    // Deleted at once, not deferred: the toggle comes from the header, never from one of these
    // lines. Deleting a widget also takes it out of its layout, and clearing the list drops the
    // stale pointers.
    for (AiExploreLineWidget *line : std::as_const(m_lines))
        delete line;
    m_lines.clear();
    m_linesBox->setVisible(m_expanded);
    // A collapsed group keeps no line widgets, so lines() is then empty.
    if (!m_expanded)
        return;
    for (qsizetype i = 0; i < m_explores.size(); ++i) {
        // While live, only the last action shimmers; the earlier ones are drawn still.
        const bool shimmering = m_live && i == m_explores.size() - 1;
        auto *line = new AiExploreLineWidget(m_explores.at(i), shimmering, m_linesBox);
        m_linesLayout->addWidget(line);
        m_lines.append(line);
    }
}

} // namespace orvane
