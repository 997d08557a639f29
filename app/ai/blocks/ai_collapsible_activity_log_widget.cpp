/*
 * Shows a reply's work log under a header that folds it, with an optional trailing view at the
 * bottom. The constructor, setInput and a tap first update m_input or m_collapsed, then let
 * _syncBody and _refreshHeader bring the widgets in line. The timeline widget exists only while
 * the section is open. The fold state is read from the shared AiWorkLogExpansionStore for a new
 * message and written back on a tap. While a reply streams with a known start time, a periodic
 * timer refreshes the header.
 */
#include "app/ai/blocks/ai_collapsible_activity_log_widget.h"

#include "app/ai/blocks/ai_agent_activity_log_widget.h"
#include "app/ai/blocks/ai_block_header_widget.h"
#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/blocks/ai_work_log_colors.h"
#include "app/ai/blocks/ai_work_log_duration_helper.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_values.h"

#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kWorkLogHeaderInset = 14;
constexpr int kWorkLogHeaderPadding = 4;

} // namespace

AiCollapsibleActivityLogWidget::AiCollapsibleActivityLogWidget(const AiWorkLogBlockInput &input, QWidget *trailing,
                                                               QWidget *parent)
    : QWidget(parent), m_input(input)
{
    setObjectName(AiMessageBlockFactory::workLogKey(input.messageId));
    auto *column = new QVBoxLayout(this);
    // The layout sizes the content only: a minimum worked out at the
    // narrowest width would lay every wrapped text out once more.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    AiBlockHeaderWidget::Look look;
    look.titleFont = orvaneFont(CustomTextSize::size11(parent));
    look.titleColor = AiWorkLogColors::mutedText;
    look.chevronColor = AiWorkLogColors::mutedText;
    look.padding = QMargins(kWorkLogHeaderInset, kWorkLogHeaderPadding, kWorkLogHeaderInset, kWorkLogHeaderPadding);
    m_header = new AiBlockHeaderWidget(look, this);
    m_header->setObjectName(QStringLiteral("worklog-header"));
    column->addWidget(m_header);
    connect(m_header, &AiTapRowWidget::tapped, this, [this] { _toggleCollapsed(); });

    // The section is set up before its blocks, so the choices made on the
    // placeholder have moved to this reply before any block reads them.
    m_collapsed = AiWorkLogExpansionStore::instance().isCollapsedOnMount(m_input.messageId, m_input.isStreaming);
    // The trailing view takes index 1, behind the header; _syncBody then inserts the timeline at 1
    // and pushes it to 2.
    _setTrailing(trailing);
    _syncBody();
    _refreshHeader();
    _syncElapsedTicker();
}

// The timer's callback captures this widget, so it must not fire after the widget is gone.
AiCollapsibleActivityLogWidget::~AiCollapsibleActivityLogWidget() { m_ticker.cancel(); }

void AiCollapsibleActivityLogWidget::setInput(const AiWorkLogBlockInput &input, QWidget *trailing)
{
    // A copy, since the next line overwrites the values compared further down.
    const AiWorkLogBlockInput old = m_input;
    m_input = input;
    // Only another message reads the stored fold state again; updates to the same reply leave
    // m_collapsed as the user set it.
    if (old.messageId != input.messageId) {
        setObjectName(AiMessageBlockFactory::workLogKey(input.messageId));
        m_collapsed = AiWorkLogExpansionStore::instance().isCollapsedOnMount(input.messageId, input.isStreaming);
    }
    _setTrailing(trailing);
    _syncBody();
    _refreshHeader();
    // The tick reads m_input afresh, so other changes, even another message id, can keep the
    // running timer.
    if (old.isStreaming != input.isStreaming || old.streamStartedAt != input.streamStartedAt
        || old.durationMs != input.durationMs)
        _syncElapsedTicker();
}

QString AiCollapsibleActivityLogWidget::_headerLabel(const AiWorkLogBlockInput &input)
{
    const QString trimmed = input.headerLabel.trimmed();
    // A label of nothing but spaces counts as empty.
    const QString label = trimmed.isEmpty() ? kFallbackLabel : trimmed;
    const std::optional<qint64> duration =
        AiWorkLogDurationHelper::resolve(input.durationMs, input.isStreaming, input.streamStartedAt, input.timeline);
    return AiWorkLogDurationHelper::withDuration(duration, label);
}

QString AiCollapsibleActivityLogWidget::headerText() const { return m_header->title(); }

void AiCollapsibleActivityLogWidget::_refreshHeader()
{
    m_header->setTitle(_headerLabel(m_input));
    m_header->setChevron(m_collapsed ? AiBlockHeaderWidget::Chevron::right : AiBlockHeaderWidget::Chevron::down);
}

void AiCollapsibleActivityLogWidget::_syncElapsedTicker()
{
    // This is also how the timer ends when setInput reports that streaming has stopped.
    if (!m_input.isStreaming || !m_input.streamStartedAt) {
        m_ticker.cancel();
        m_ticker = {};
        return;
    }
    // Keeping an active timer stops repeated calls from stacking several.
    if (m_ticker.isActive())
        return;
    m_ticker = Clock::instance().periodic(kTickMs, this, [this](const TimerHandle &) { _refreshHeader(); });
}

void AiCollapsibleActivityLogWidget::_syncBody()
{
    // The timeline is deleted, not hidden, so input that arrives while folded skips it; opening
    // builds a new one from the latest m_input.
    if (m_collapsed) {
        if (m_timeline) {
            delete m_timeline;
            m_timeline = nullptr;
        }
        return;
    }
    if (m_timeline) {
        m_timeline->setInput(m_input);
        return;
    }
    m_timeline = new AiAgentActivityLogWidget(m_input, this);
    // Under the header, above the trailing view.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_timeline);
    // A child created under a parent that is already visible starts hidden. Before that, the
    // parent's own show brings it up.
    if (isVisible())
        m_timeline->show();
}

void AiCollapsibleActivityLogWidget::_setTrailing(QWidget *trailing)
{
    // The same pointer may be passed with every update; null removes the current view.
    if (trailing == m_trailing)
        return;
    // A view that has since been given another parent belongs to that parent and is not deleted.
    if (m_trailing && m_trailing->parentWidget() == this)
        delete m_trailing.data();
    m_trailing = trailing;
    if (!m_trailing)
        return;
    // Ownership passes to this widget here. Changing the parent also hides the view, hence the
    // show below.
    m_trailing->setParent(this);
    layout()->addWidget(m_trailing);
    if (isVisible())
        m_trailing->show();
}

void AiCollapsibleActivityLogWidget::_toggleCollapsed()
{
    m_collapsed = !m_collapsed;
    _syncBody();
    _refreshHeader();
    // The store takes the expanded state, the inverse of m_collapsed. The notification goes out
    // last, once the timeline has been added or removed.
    AiWorkLogExpansionStore::instance().setExpanded(m_input.messageId, !m_collapsed);
    AiChatUserLayoutChangeNotification::dispatch(this);
}

QSize AiCollapsibleActivityLogWidget::sizeHint() const
{
    // Laid out once, the natural width is the width it has: a parent layout
    // working out its own size then asks for the height at that width,
    // which every wrapped text inside has measured already.
    if (testAttribute(Qt::WA_Resized) && width() > 0)
        return QSize(width(), heightForWidth(width()));
    // Before the first resize, or at zero width, there is no settled width to answer with, so the
    // layout's own hint serves.
    return QWidget::sizeHint();
}

} // namespace orvane
