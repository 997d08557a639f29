/*
 * Shows a stretch of thinking as a header with a running time and a foldable body of prose. New
 * inputs pass through _applyUpdate(), which compares them with the old ones to start, move or
 * freeze the clock, and then _refresh() derives the title, the prose, the chevron and the body.
 * The ticker calls the same _refresh() once a second while live. The open state is read from a
 * shared store under a key made of the message and block ids, and toggling writes it back.
 */
#include "app/ai/blocks/ai_thinking_block_widget.h"

#include "app/ai/blocks/ai_block_header_widget.h"
#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/blocks/ai_measured_label.h"
#include "app/ai/blocks/ai_prose_cut_helper.h"
#include "app/ai/blocks/ai_stream_reveal_text_widget.h"
#include "app/ai/blocks/ai_work_log_colors.h"
#include "app/ai/blocks/ai_work_log_duration_helper.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_selection_area.h"
#include "app/ui/theme_values.h"

#include <QRegularExpression>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The revealed prose with its paragraphs exactly one blank line apart.
QWidget *thinkingProseLabel(QWidget *parent, const QString &visible)
{
    // The inner whitespace class also matches newlines, so a run of several blank lines is one
    // separator: four newlines between two paragraphs become two.
    static const QRegularExpression blankLines(QStringLiteral("\\n\\s*\\n"));
    auto *label = new AiMeasuredLabel(parent);
    label->setObjectName(QStringLiteral("thinking-prose"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(orvaneFont(CustomTextSize::size12(parent)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, rgba(AiWorkLogColors::mutedText));
    label->setPalette(palette);
    label->setText(visible.split(blankLines).join(QStringLiteral("\n\n")));
    return label;
}

} // namespace

AiThinkingBlockWidget::AiThinkingBlockWidget(const AiThinkingBlockInputs &inputs, QWidget *parent)
    : AiThinkingBlockWidget(inputs, nullptr, parent)
{
}

AiThinkingBlockWidget::AiThinkingBlockWidget(const AiThinkingBlockInputs &inputs,
                                             const AiThinkingBlockWidget *previous, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("thinking-block"));
    auto *column = new QVBoxLayout(this);
    // The layout sizes the content only: a minimum worked out at the
    // narrowest width would lay every wrapped text out once more.
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kBodyGap);
    AiBlockHeaderWidget::Look look;
    look.titleFont = orvaneFont(CustomTextSize::size11(parent));
    look.titleColor = AiWorkLogColors::mutedText;
    look.chevronColor = AiWorkLogColors::mutedText;
    m_header = new AiBlockHeaderWidget(look, this);
    m_header->setObjectName(QStringLiteral("thinking-header"));
    column->addWidget(m_header);
    connect(m_header, &AiTapRowWidget::tapped, this, [this] { _toggle(); });

    // The state has to be copied before _applyUpdate(), which works out what changed by comparing
    // with m_inputs. The prose is not copied, so the refresh builds it afresh.
    if (previous) {
        m_inputs = previous->m_inputs;
        m_expanded = previous->m_expanded;
        m_liveStart = previous->m_liveStart;
        m_frozenElapsed = previous->m_frozenElapsed;
        m_frozenText = previous->m_frozenText;
        // _applyUpdate() touches the ticker only when the live flag changes. Without this call, a
        // live block replacing another live block would have no running clock.
        _syncTicker();
        _applyUpdate(inputs);
        return;
    }
    m_inputs = inputs;
    _create();
}

AiThinkingBlockWidget::~AiThinkingBlockWidget() { m_ticker.cancel(); }

std::optional<QString> AiThinkingBlockWidget::_storeKey() const
{
    return AiWorkLogExpansionStore::expansionStoreKey(m_inputs.messageId, m_inputs.blockId);
}

void AiThinkingBlockWidget::_create()
{
    m_expanded = AiWorkLogExpansionStore::instance().expandedForMount(_storeKey());
    // A live block without a start time counts from its creation; a finished one pins its text
    // straight away.
    if (m_inputs.live)
        m_liveStart = m_inputs.startTime.value_or(Clock::instance().nowMs());
    else
        m_frozenText = m_inputs.text;
    _syncTicker();
    _refresh();
}

void AiThinkingBlockWidget::setInputs(const AiThinkingBlockInputs &inputs) { _applyUpdate(inputs); }

void AiThinkingBlockWidget::_applyUpdate(const AiThinkingBlockInputs &inputs)
{
    const AiThinkingBlockInputs old = m_inputs;
    m_inputs = inputs;
    const std::optional<QString> oldKey = AiWorkLogExpansionStore::expansionStoreKey(old.messageId, old.blockId);
    // The open state is looked up again only when the block now stands for another key; otherwise
    // the user's choice stays. _storeKey() reads m_inputs, which already holds the new ids here.
    if (oldKey != _storeKey())
        m_expanded = AiWorkLogExpansionStore::instance().expandedForMount(_storeKey());
    const qint64 now = Clock::instance().nowMs();
    // Starting again drops the frozen time and text, so both come from the live inputs once more.
    if (!old.live && inputs.live) {
        m_liveStart = inputs.startTime.value_or(now);
        m_frozenElapsed.reset();
        m_frozenText.reset();
    } else if (old.live && inputs.live) {
        if (inputs.startTime)
            m_liveStart = *inputs.startTime;
    } else if (old.live && !inputs.live) {
        const qint64 start = inputs.startTime.value_or(m_liveStart);
        // Only a missing or zero duration needs the measured time. A block started at 1,000 and
        // stopped at 13,000 without one keeps 12,000 ms.
        if (!inputs.durationMs || *inputs.durationMs < 1)
            m_frozenElapsed = now - start;
        m_frozenText = inputs.text;
    }
    if (old.live != inputs.live)
        _syncTicker();
    _refresh();
}

void AiThinkingBlockWidget::_syncTicker()
{
    if (!m_inputs.live) {
        m_ticker.cancel();
        return;
    }
    // The running timer is kept, so repeated calls neither stack timers nor shift the tick.
    if (m_ticker.isActive())
        return;
    // The header's clock counts up once a second.
    m_ticker = Clock::instance().periodic(kTickMs, this, [this](const TimerHandle &) { _refresh(); });
}

std::optional<qint64> AiThinkingBlockWidget::_resolvedElapsed() const
{
    if (m_inputs.live) {
        const qint64 base = m_inputs.durationMs.value_or(0);
        const qint64 start = m_inputs.startTime.value_or(m_liveStart);
        const qint64 extra = Clock::instance().nowMs() - start;
        // Time already recorded is added to the current run: 5,000 ms recorded and a start 3,000
        // ms ago give 8,000. A start later than the clock adds nothing.
        return extra < 0 ? base : base + extra;
    }
    if (m_inputs.durationMs && *m_inputs.durationMs > 0)
        return m_inputs.durationMs;
    return m_frozenElapsed;
}

QString AiThinkingBlockWidget::_trimmedProse(const QString &text)
{
    // The cut comes first, so the reflow only handles text that is already capped.
    return AiChatDisplayHelper::flowThinkingProseForDisplay(AiProseCutHelper::cut(text, kMaxCharacters));
}

QString AiThinkingBlockWidget::_displayThinking() const
{
    if (!m_inputs.live && m_frozenText)
        return *m_frozenText;
    return m_inputs.text;
}

QString AiThinkingBlockWidget::headerText() const { return m_header->title(); }

QString AiThinkingBlockWidget::shownText() const
{
    auto *label = m_reveal ? qobject_cast<QLabel *>(m_reveal->view()) : nullptr;
    return label ? label->text() : QString();
}

void AiThinkingBlockWidget::_refresh()
{
    const std::optional<qint64> elapsed = _resolvedElapsed();
    m_header->setTitle(m_inputs.live ? AiWorkLogDurationHelper::thinkingHeader(elapsed)
                                     : AiWorkLogDurationHelper::thoughtHeader(elapsed));
    // The clock ticks every second; the prose is reflowed only when it changed.
    const QString source = _displayThinking();
    // m_proseSource holds the raw text m_prose was made from; being unset at first, it forces the
    // first pass even for an empty text.
    if (!m_proseSource || *m_proseSource != source) {
        m_proseSource = source;
        m_prose = _trimmedProse(source);
    }
    // hasProse() reads m_prose, so the tappable state, the chevron and the body must follow the
    // update above.
    m_header->setTappable(hasProse());
    _showChevron();
    _syncBody();
}

void AiThinkingBlockWidget::_showChevron()
{
    // Only prose can be opened; a block without any shows no chevron.
    if (!hasProse())
        m_header->setChevron(AiBlockHeaderWidget::Chevron::none);
    else
        m_header->setChevron(m_expanded ? AiBlockHeaderWidget::Chevron::down : AiBlockHeaderWidget::Chevron::right);
}

void AiThinkingBlockWidget::_syncBody()
{
    const bool open = m_expanded && hasProse();
    if (!open) {
        if (m_body) {
            delete m_body;
            m_body = nullptr;
            // The reveal widget sits inside the body, so both pointers are cleared together and
            // the next opening builds both again.
            m_reveal = nullptr;
            updateGeometry();
        }
        return;
    }
    if (m_reveal) {
        // An open body is updated in place, so the text typed out so far is not started over.
        m_reveal->setTarget(m_prose, m_inputs.live, true);
        return;
    }
    m_reveal = new AiStreamRevealTextWidget(m_prose, m_inputs.live, true, thinkingProseLabel);
    m_body = new OrvaneSelectionArea(m_reveal, true, this);
    m_body->setObjectName(QStringLiteral("thinking-prose-panel"));
    layout()->addWidget(m_body);
    // A child added to a parent already on screen starts hidden and has to be shown; under a
    // hidden parent it appears along with it.
    if (isVisible())
        m_body->show();
}

void AiThinkingBlockWidget::_toggle()
{
    if (!hasProse())
        return;
    m_expanded = !m_expanded;
    // A block without a key still opens and folds, but its choice is not stored.
    if (const std::optional<QString> key = _storeKey())
        AiWorkLogExpansionStore::instance().setExpanded(*key, m_expanded);
    _showChevron();
    _syncBody();
    // Sent last, when the body has already been added or removed.
    AiChatUserLayoutChangeNotification::dispatch(this);
}

} // namespace orvane
