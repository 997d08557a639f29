/*
 * Builds the widgets of one assistant reply, by one of two routes. _build works out from the
 * inputs what is to show and hands it to the streaming or the completed builder. While a reply
 * streams, its slots live on and are refreshed by fingerprint or key, and the layout is redone
 * only when its shape changes. A completed reply is built anew into a single host widget, where
 * heavy blocks may follow two frames later. Each route removes the other's widgets before it adds
 * its own.
 */
#include "app/ai/panel/ai_assistant_message_body.h"

#include "app/ai/activity/ai_cursor_turn_phase_helper.h"
#include "app/ai/blocks/ai_message_block_factory.h"
#include "app/ai/blocks/ai_stream_keyed_column_widget.h"
#include "app/ai/blocks/ai_stream_subtree_cache_widget.h"
#include "app/ai/markup/ai_process_log_summary.h"
#include "app/ai/markup/ai_stream_display_fast_path.h"
#include "app/ai/model/ai_identity_token.h"
#include "app/ai/panel/ai_assistant_message_actions.h"
#include "app/ai/panel/ai_response_feedback_widget.h"
#include "app/ai/panel/ai_turn_progress_strip.h"
#include "app/core/after_frame.h"
#include "app/workspace/ai_assistant_delivery_helper.h"

#include <QVBoxLayout>

namespace orvane {
namespace {

constexpr int kBodyBlockInset = 14;
constexpr int kBodyGapAfterStatus = 6;
constexpr int kBodyGapBeforeSummary = 14;
constexpr int kBodyGapBeforeStrip = 8;
constexpr int kBodyGapAboveQuestion = 8;
constexpr int kBodyDiagramSpacing = 10;

// Entries of the streaming column's shape: a positive slot id, or a gap as
// its negated height.
enum BodySlot { kSlotStatus = 1, kSlotCommentaries, kSlotWorkLog, kSlotSummary, kSlotStructural, kSlotQuestions,
                kSlotStrip };

QVBoxLayout *bodyColumnLayout(QWidget *widget)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Stands in for an absent display, so the builders can hold a reference without testing for one.
// Being static, it outlives every body that refers to it.
const ParsedAiChatDisplay &emptyBodyDisplay()
{
    static const ParsedAiChatDisplay display;
    return display;
}

} // namespace

// What one _build call has worked out for the builders. `display` is borrowed from the inputs or
// is the shared empty one, so a Derived must not be kept past a change of the inputs.
struct AiAssistantMessageBody::Derived {
    const ParsedAiChatDisplay *display = nullptr;
    QList<AiStatusStep> statusSteps;
    bool showStatus = false;
    bool showWorkLog = false;
    bool leadChrome = false;
    bool showsSummary = false;
    QString summary;
    QList<AiChatTimelineCommentary> commentaries;
};

AiAssistantMessageBody::AiAssistantMessageBody(AiAssistantMessageBodyInputs inputs, QWidget *parent)
    : AiAssistantMessageBody(std::move(inputs), AiMessageBlockFactory::standard(), parent)
{
}

AiAssistantMessageBody::AiAssistantMessageBody(AiAssistantMessageBodyInputs inputs, AiMessageBlockFactory &factory,
                                               QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_factory(factory), m_layout(bodyColumnLayout(this))
{
    // Has to run before _build, as it settles whether the heavy blocks belong to the first build.
    _scheduleHeavyChrome();
    _build();
}

AiAssistantMessageBody::~AiAssistantMessageBody() = default;

void AiAssistantMessageBody::setInputs(AiAssistantMessageBodyInputs inputs)
{
    // Compared before the old inputs are overwritten. Only another reply, a changed streaming
    // state or a changed display starts a new deferral; a new callback, for example, rebuilds the
    // body with the readiness it already has.
    const bool same = _sameAssistantBodyIdentity(m_inputs, inputs);
    m_inputs = std::move(inputs);
    if (!same) {
        _heavyChromeReady = false;
        _scheduleHeavyChrome();
    }
    _build();
}

// Decides whether the heavy blocks of a reply wait for later frames. One criterion is enough, and
// a value equal to its limit already counts. A streaming reply does not wait, as the streaming
// route builds its blocks without asking for readiness.
bool AiAssistantMessageBody::_shouldDeferHeavyChrome(const AiAssistantMessageBodyInputs &inputs)
{
    if (inputs.isStreaming)
        return false;
    const ParsedAiChatDisplay &display = inputs.display ? *inputs.display : emptyBodyDisplay();
    return inputs.message.content.size() >= heavyContentLength || display.summaryText.size() >= heavySummaryLength
           || display.activities.size() >= heavyItemCount || display.timeline.size() >= heavyItemCount
           || display.hasMermaidDiagrams();
}

// A rough comparison that serves the deferral only: activities and timeline are compared by
// length, not by entry. setInputs builds the body whatever the answer is, so two displays taken
// for the same still show their own content.
bool AiAssistantMessageBody::_sameAssistantBodyIdentity(const AiAssistantMessageBodyInputs &a,
                                                        const AiAssistantMessageBodyInputs &b)
{
    if (a.message.uid != b.message.uid || a.isStreaming != b.isStreaming)
        return false;
    if (a.display == b.display)
        return true;
    // An absent display compares equal to an empty one.
    const ParsedAiChatDisplay &x = a.display ? *a.display : emptyBodyDisplay();
    const ParsedAiChatDisplay &y = b.display ? *b.display : emptyBodyDisplay();
    return x.summaryText == y.summaryText && x.activities.size() == y.activities.size()
           && x.timeline.size() == y.timeline.size() && x.combinedThinking() == y.combinedThinking();
}

void AiAssistantMessageBody::_scheduleHeavyChrome()
{
    // Every call takes a new number, and a callback that carries an older one does nothing. If
    // number 3 is waiting when another reply comes in, that reply takes 4 and the callbacks of 3
    // return at their next frame.
    const quint64 generation = ++m_heavyGeneration;
    if (!_shouldDeferHeavyChrome(m_inputs)) {
        // Nothing to wait for. The number raised above still stops callbacks left from an earlier
        // reply.
        _heavyChromeReady = true;
        return;
    }
    // Two frames: the reply's light blocks are laid out and painted first.
    AfterFrame::scheduleNextFrame(this, [this, generation] {
        if (generation != m_heavyGeneration)
            return;
        AfterFrame::scheduleNextFrame(this, [this, generation] {
            if (generation != m_heavyGeneration || _heavyChromeReady)
                return;
            _heavyChromeReady = true;
            // The light blocks already shown stay; only the heavy ones are added.
            if (m_completed && m_heavyAt >= 0 && !m_inputs.isStreaming) {
                // `m_heavyAt` is the place the completed build kept free for these blocks.
                _addHeavyBlocks(static_cast<QVBoxLayout *>(m_completed->layout()), m_heavyAt);
                // No place is waiting any more, so the blocks cannot go in twice.
                m_heavyAt = -1;
                return;
            }
            // No completed column is waiting for the blocks, so the whole body is built with
            // readiness now set.
            _build();
        });
    });
}

void AiAssistantMessageBody::_build()
{
    Derived derived;
    const ParsedAiChatDisplay &display = m_inputs.display ? *m_inputs.display : emptyBodyDisplay();
    derived.display = &display;
    // The display's own steps win. Without them the steps are made from a label, where an override
    // from the inputs goes before the display's label.
    if (!display.statusSteps.isEmpty()) {
        derived.statusSteps = display.statusSteps;
    } else {
        const QString label = m_inputs.streamingLabelOverride.value_or(display.streamingStatusLabel);
        derived.statusSteps = AiCursorTurnPhaseHelper::buildStatusSteps(
            label, m_inputs.turnPlan ? &*m_inputs.turnPlan : nullptr);
    }
    // A streaming reply keeps its status even when every step is finished; a completed one shows
    // it only while some step is not.
    derived.showStatus = (display.hasStatus() || !derived.statusSteps.isEmpty())
                         && (m_inputs.isStreaming || !display.allStatusStepsFinished());
    // Open thinking counts by itself while the display streams, so the log can appear before there
    // is any thinking to show.
    derived.showWorkLog = display.hasActivities() || display.hasProcessTimeline()
                          || (display.isStreaming && display.isThinkingOpen) || display.hasThinking();
    derived.commentaries = display.standaloneCommentaries();
    derived.leadChrome = derived.showStatus || display.hasActivities() || display.hasThinking();
    derived.showsSummary = AiAssistantDeliveryHelper::showsUserFacingSummary(display);
    derived.summary = AiAssistantDeliveryHelper::visibleSummary(display);
    if (m_inputs.isStreaming)
        _buildStreamingBody(derived);
    else
        _buildCompletedBody(derived);
}

// Wraps a block in the side margins. The wrapper becomes the parent of the child, so the two are
// moved and deleted as one, and callers may set other margins on the wrapper's layout.
QWidget *AiAssistantMessageBody::_inset(QWidget *child, QWidget *parent) const
{
    auto *wrapper = new QWidget(parent);
    QVBoxLayout *layout = bodyColumnLayout(wrapper);
    layout->setContentsMargins(kBodyBlockInset, 0, kBodyBlockInset, 0);
    child->setParent(wrapper);
    layout->addWidget(child);
    return wrapper;
}

QWidget *AiAssistantMessageBody::_summaryBlock(const QString &summary, QWidget *parent) const
{
    // An empty summary is an empty box.
    if (summary.isEmpty())
        return new QWidget(parent);
    return m_factory.summary(summary, m_inputs.isStreaming, parent);
}

// Used both to make a log and to update a shown one, so the two cannot differ in what they are
// given.
AiWorkLogBlockInput AiAssistantMessageBody::_workLogInput(const Derived &derived) const
{
    const ParsedAiChatDisplay &display = *derived.display;
    AiWorkLogBlockInput input;
    input.messageId = m_inputs.message.uid;
    input.timeline = display.timeline;
    input.activities = display.activities;
    input.combinedThinking = display.combinedThinking();
    input.thinkingOpen = display.isStreaming && display.isThinkingOpen;
    input.isStreaming = m_inputs.isStreaming;
    input.streamStartedAt = m_inputs.streamStartedAt;
    input.durationMs = m_inputs.message.durationMs;
    input.headerLabel = processLogCollapseSummaryFor(display, m_inputs.projectRoot);
    input.projectRoot = m_inputs.projectRoot;
    input.assistant = m_inputs.assistant;
    return input;
}

QWidget *AiAssistantMessageBody::_workLogBlock(const Derived &derived, QWidget *trailing, QWidget *parent) const
{
    return m_factory.workLog(_workLogInput(derived), trailing, parent);
}

// Brings the work log up to date while the reply streams: nothing for an unchanged fingerprint,
// then an update in place, and a new log only if that fails. `trailing` is the summary the log is
// to hold at its end, or null.
void AiAssistantMessageBody::_refreshStreamingWorkLog(const Derived &derived, QWidget *trailing)
{
    StreamingSlots &parts = *m_streaming;
    // The fingerprint covers whether a summary sits in the log but not its text. The summary's own
    // slot follows the text, so a growing summary does not touch the log.
    const QString fingerprint = AiStreamDisplayFastPath::activityLogFingerprint(*derived.display)
                                + AiStreamDisplayFastPath::separator()
                                + (derived.showsSummary ? QStringLiteral("summary") : QString());
    QWidget *shown = parts.workLog->subtree();
    if (shown && parts.workLogFingerprint == fingerprint)
        return;
    // The trailing summary is the body's own: when the log is not to hold it
    // now, it comes back before the log lets go of it.
    if (!trailing && parts.trailingSummary->parentWidget() != this) {
        parts.trailingSummary->hide();
        parts.trailingSummary->setParent(this);
    }
    // An update in place spares the shown log; a new one is made only when there is none or the
    // factory declines.
    if (!shown || !m_factory.updateWorkLog(shown, _workLogInput(derived), trailing)) {
        // A new log: the old one is deleted with its children, which the
        // trailing summary outlives.
        parts.trailingSummary->hide();
        parts.trailingSummary->setParent(this);
        parts.workLog->clear();
        parts.workLog->refresh(fingerprint, [&](QWidget *parent) { return _workLogBlock(derived, trailing, parent); });
    }
    // Stored after an update as well as after a rebuild, so that the next call with the same state
    // returns early.
    parts.workLogFingerprint = fingerprint;
    // A widget is hidden when its parent changes, so the summary has to be shown again after it
    // moved into the log.
    if (trailing)
        trailing->show();
}

// Deletes the layout's items only. The widgets remain children of the body, so they can be laid
// out again, and whoever wants them gone must delete them.
void AiAssistantMessageBody::_clearLayout()
{
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
}

void AiAssistantMessageBody::_dropStreamingSlots()
{
    if (!m_streaming)
        return;
    _clearLayout();
    // The order matters: the trailing summary may sit inside the work log. If the log went first
    // it would take the summary along, and the summary would then be deleted a second time.
    for (QWidget *slot : {static_cast<QWidget *>(m_streaming->status), static_cast<QWidget *>(m_streaming->commentaries),
                          static_cast<QWidget *>(m_streaming->trailingSummary),
                          static_cast<QWidget *>(m_streaming->workLog), static_cast<QWidget *>(m_streaming->summary),
                          static_cast<QWidget *>(m_streaming->structural), m_streaming->questions,
                          static_cast<QWidget *>(m_streaming->strip)})
        delete slot;
    // The streaming route makes new slots when this is empty, so a reply that streams again starts
    // afresh.
    m_streaming.reset();
}

void AiAssistantMessageBody::_buildCompletedBody(const Derived &derived)
{
    _dropStreamingSlots();
    _clearLayout();
    // All blocks of the earlier build are children of this one widget, so a single delete removes
    // them; on the first build it is null and nothing happens.
    delete m_completed;
    m_completed = new QWidget(this);
    QVBoxLayout *column = bodyColumnLayout(m_completed);
    m_layout->addWidget(m_completed);
    // Shown at once, as the shell shows the body: a body built again, or
    // its heavy blocks added, would otherwise count as empty until the
    // layout's queued show runs, and the row would be measured short.
    m_completed->show();
    QWidget *host = m_completed;

    if (derived.showStatus)
        column->addWidget(_inset(m_factory.statusSteps(derived.statusSteps, false, host), host));
    if (!derived.commentaries.isEmpty()) {
        if (derived.showStatus)
            column->addSpacing(kBodyGapAfterStatus);
        // Nothing is live in a completed reply, so the flag is false whatever the item says.
        for (const AiChatTimelineCommentary &item : derived.commentaries)
            column->addWidget(m_factory.commentary(item.text, false, host));
    }
    // The summary has one of two places: in the column by itself when there is no work log,
    // otherwise at the end of the log.
    if (!derived.showWorkLog && derived.showsSummary) {
        // Without a work log there are neither activities nor thinking, so here `leadChrome` comes
        // down to the status being shown.
        if (derived.leadChrome)
            column->addSpacing(kBodyGapBeforeSummary);
        column->addWidget(_inset(_summaryBlock(derived.summary, host), host));
    }
    if (derived.showWorkLog) {
        if (derived.showStatus)
            column->addSpacing(kBodyGapAfterStatus);
        QWidget *trailing = nullptr;
        if (derived.showsSummary) {
            trailing = _inset(_summaryBlock(derived.summary, host), host);
            // The summary goes into the log, where the column's spacing does not reach, so its gap
            // is part of its own top margin.
            trailing->layout()->setContentsMargins(kBodyBlockInset, kBodyGapBeforeSummary, kBodyBlockInset, 0);
        }
        column->addWidget(_workLogBlock(derived, trailing, host));
    }
    // An index of layout items, in which gaps count too: a status, its gap and the work log give
    // 3. The strip, the actions and the feedback row are added after this point, so blocks
    // inserted here later push them down and keep the order of a body built in one go.
    m_heavyAt = -1;
    if (_heavyChromeReady)
        _addHeavyBlocks(column, column->count());
    else
        m_heavyAt = column->count();
    if (m_inputs.waitingForQuestionAnswer) {
        column->addSpacing(kBodyGapBeforeStrip);
        column->addWidget(new AiTurnProgressStrip(waitingForAnswerLabel, false, host));
    }
    if (m_inputs.showCompletedActions) {
        AiAssistantMessageActions::Inputs actions;
        actions.messageId = m_inputs.message.uid;
        actions.content = m_inputs.message.content;
        actions.createdAt = m_inputs.message.createdAt;
        actions.excludedFromContext = m_inputs.excludedFromContext;
        actions.onToggleContext = m_inputs.onToggleContext;
        actions.onDeleteTurn = m_inputs.onDeleteTurn;
        actions.recovery = m_inputs.recovery;
        column->addWidget(new AiAssistantMessageActions(m_inputs.assistant, std::move(actions), host));
    }
    // The row itself decides whether it shows: only the latest reply of an
    // idle chat, once, for someone who edits the project.
    if (m_inputs.assistant && m_inputs.showCompletedActions && !m_inputs.message.content.trimmed().isEmpty())
        column->addWidget(new AiResponseFeedbackWidget(*m_inputs.assistant, m_inputs.message.uid, host));
}

// Inserts the blocks from item `at` onwards. The index grows with each block and each gap, so the
// same code serves the end of a column still being built and the middle of one already shown.
void AiAssistantMessageBody::_addHeavyBlocks(QVBoxLayout *column, int at)
{
    const ParsedAiChatDisplay &display = m_inputs.display ? *m_inputs.display : emptyBodyDisplay();
    QWidget *host = m_completed;
    auto add = [&](QWidget *block) {
        column->insertWidget(at++, block);
        block->show();
    };
    auto gap = [&](int height) { column->insertSpacing(at++, height); };
    if (display.hasDesignBrief())
        add(_inset(m_factory.designBrief(*display.designBrief, host), host));
    if (display.hasReport())
        add(_inset(m_factory.report(*display.report, host), host));
    for (const QString &source : display.mermaidDiagrams) {
        QWidget *diagram = _inset(m_factory.diagram(source, host), host);
        // The margin applies above and below, so two diagrams in a row stand 20 apart.
        diagram->layout()->setContentsMargins(kBodyBlockInset, kBodyDiagramSpacing, kBodyBlockInset, kBodyDiagramSpacing);
        add(diagram);
    }
    for (const AiQuestionPrompt &question : display.questions) {
        gap(kBodyGapAboveQuestion);
        add(_inset(m_factory.question(m_inputs.message.uid, question, host, m_inputs.assistant), host));
    }
    // The completed route alone adds the plan canvas, and only to a reply with text that is not
    // blank.
    if (!m_inputs.message.content.trimmed().isEmpty()) {
        gap(kBodyGapBeforeStrip);
        add(_inset(m_factory.planCanvas(m_inputs.message.uid, host, m_inputs.assistant), host));
    }
}

void AiAssistantMessageBody::_updateStreamingQuestions(const ParsedAiChatDisplay &display)
{
    StreamingSlots &parts = *m_streaming;
    // Kept by key, as a reply's question cards hold what the user is typing.
    QHash<QString, QWidget *> kept;
    auto *layout = static_cast<QVBoxLayout *>(parts.questions->layout());
    // Takes out cards and gaps alike. The cards themselves stay alive, as they are still held in
    // `questionViews`.
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
    for (const AiQuestionPrompt &question : display.questions) {
        const QString key = AiMessageBlockFactory::questionKey(m_inputs.message.uid, question.id);
        // Taken out of the old map, so what remains there after the loop are cards without a
        // question. With cards a and b shown and questions b and c now, b moves over, c is made
        // and a is left.
        QWidget *view = parts.questionViews.take(key);
        if (!view)
            view = _inset(m_factory.question(m_inputs.message.uid, question, parts.questions, m_inputs.assistant),
                          parts.questions);
        layout->addSpacing(kBodyGapAboveQuestion);
        layout->addWidget(view);
        kept.insert(key, view);
    }
    // Deletes only those leftovers; the cards still in use have moved to `kept`.
    qDeleteAll(parts.questionViews);
    parts.questionViews = kept;
}

void AiAssistantMessageBody::_buildStreamingBody(const Derived &derived)
{
    // The slots are made once and then serve every later build while the reply streams.
    if (!m_streaming) {
        _clearLayout();
        delete m_completed;
        // Must be null again: the frame callback tests this pointer, and the next completed build
        // deletes what it points to.
        m_completed = nullptr;
        m_streaming = std::make_unique<StreamingSlots>();
        StreamingSlots &made = *m_streaming;
        made.status = new AiStreamSubtreeCacheWidget(this);
        made.commentaries = new AiStreamKeyedColumnWidget(this);
        made.workLog = new AiStreamSubtreeCacheWidget(this);
        made.trailingSummary = new AiStreamSubtreeCacheWidget(this);
        made.summary = new AiStreamSubtreeCacheWidget(this);
        made.structural = new AiStreamKeyedColumnWidget(this);
        made.questions = new QWidget(this);
        bodyColumnLayout(made.questions);
        made.strip = new AiTurnProgressStrip(QString(), true, this);
        made.status->layout()->setContentsMargins(kBodyBlockInset, 0, kBodyBlockInset, 0);
        made.trailingSummary->layout()->setContentsMargins(kBodyBlockInset, kBodyGapBeforeSummary, kBodyBlockInset, 0);
        made.summary->layout()->setContentsMargins(kBodyBlockInset, 0, kBodyBlockInset, 0);
        made.structural->layout()->setContentsMargins(kBodyBlockInset, 0, kBodyBlockInset, 0);
        // All slots start hidden. The shape below decides which of them show, and the trailing
        // summary is shown by the work log's refresh.
        for (QWidget *slot : {static_cast<QWidget *>(made.status), static_cast<QWidget *>(made.commentaries),
                              static_cast<QWidget *>(made.workLog), static_cast<QWidget *>(made.trailingSummary),
                              static_cast<QWidget *>(made.summary), static_cast<QWidget *>(made.structural),
                              made.questions, static_cast<QWidget *>(made.strip)})
            slot->hide();
    }
    StreamingSlots &parts = *m_streaming;
    const ParsedAiChatDisplay &display = *derived.display;
    const bool streaming = m_inputs.isStreaming;
    // Slots and gaps in the order they appear. Status, work log and strip, for example, give 1,
    // -6, 3, -8, 7.
    QList<int> shape;

    if (derived.showStatus) {
        const QString fingerprint = AiStreamDisplayFastPath::statusChromeFingerprint(
            display, derived.statusSteps, m_inputs.streamingLabelOverride);
        // A long run's card holds a thousand steps: the one shown takes the
        // new ones, and keeps whether the user folded it.
        QWidget *card = parts.status->subtree();
        if (card && parts.status->wouldRebuild(fingerprint)
            && m_factory.updateStatusSteps(card, derived.statusSteps, streaming)) {
            // The card was changed in place, so only its fingerprint moves on; a refresh could
            // replace the card and lose its fold.
            parts.status->keep(fingerprint);
        } else {
            parts.status->refresh(fingerprint, [&](QWidget *parent) {
                return m_factory.statusSteps(derived.statusSteps, streaming, parent);
            });
        }
        shape << kSlotStatus;
    }
    if (!derived.commentaries.isEmpty()) {
        if (derived.showStatus)
            shape << -kBodyGapAfterStatus;
        QList<AiStreamKeyedColumnWidget::Entry> entries;
        entries.reserve(derived.commentaries.size());
        // The prefix is part of the key, so a commentary that is no longer live gets a new key
        // even when its text is the same, and its block is made with the new flag.
        for (const AiChatTimelineCommentary &item : derived.commentaries)
            entries.append({(item.isLive ? QStringLiteral("live:") : QStringLiteral("done:")) + item.text, 0, 0});
        parts.commentaries->refresh(entries, [&](int index, QWidget *parent) {
            const AiChatTimelineCommentary &item = derived.commentaries.at(index);
            return m_factory.commentary(item.text, item.isLive, parent);
        });
        shape << kSlotCommentaries;
    }
    // One fingerprint and one maker serve both summary slots, as a build fills either the trailing
    // one or the separate one.
    const QString summaryFingerprint = AiStreamDisplayFastPath::summaryFingerprint(display);
    auto summaryMaker = [&](QWidget *parent) { return _summaryBlock(derived.summary, parent); };
    if (derived.showWorkLog) {
        if (derived.showStatus)
            shape << -kBodyGapAfterStatus;
        QWidget *trailing = nullptr;
        if (derived.showsSummary) {
            // Refreshed before the log, so that the log takes in a summary that is already up to
            // date.
            parts.trailingSummary->refresh(summaryFingerprint, summaryMaker);
            trailing = parts.trailingSummary;
        }
        _refreshStreamingWorkLog(derived, trailing);
        shape << kSlotWorkLog;
    }
    if (!derived.showWorkLog && derived.showsSummary) {
        if (derived.leadChrome)
            shape << -kBodyGapBeforeSummary;
        parts.summary->refresh(summaryFingerprint, summaryMaker);
        shape << kSlotSummary;
    }
    if (display.hasDesignBrief() || display.hasReport() || display.hasMermaidDiagrams()) {
        // Diagrams arrive one by one over a long reply; the ones already
        // shown stay as they are.
        QList<AiStreamKeyedColumnWidget::Entry> entries;
        if (display.hasDesignBrief())
            entries.append({QStringLiteral("brief:") + QString::number(aiIdentityToken(display.designBrief)), 0, 0});
        if (display.hasReport())
            entries.append({QStringLiteral("report:") + QString::number(aiIdentityToken(display.report)), 0, 0});
        // The number of entries before the diagrams, from 0 to 2. With a report and no brief it is
        // 1, so index 0 is the report and index 2 the second diagram.
        const qsizetype firstDiagram = entries.size();
        for (const QString &source : display.mermaidDiagrams)
            entries.append({QStringLiteral("diagram:") + source, kBodyDiagramSpacing, kBodyDiagramSpacing});
        parts.structural->refresh(entries, [&](int index, QWidget *parent) -> QWidget * {
            if (index >= firstDiagram)
                return m_factory.diagram(display.mermaidDiagrams.at(index - firstDiagram), parent);
            // Index 0 is the brief only if there is one; otherwise the report has moved up to that
            // place.
            if (index == 0 && display.hasDesignBrief())
                return m_factory.designBrief(*display.designBrief, parent);
            return m_factory.report(*display.report, parent);
        });
        shape << kSlotStructural;
    }
    // Called even without questions, as this is what removes the cards of questions that are gone.
    _updateStreamingQuestions(display);
    if (!display.questions.isEmpty())
        shape << kSlotQuestions;
    const QString label =
        AiCursorTurnPhaseHelper::resolveStreamingStripLabel(display, streaming, m_inputs.streamingLabelOverride);
    if (AiCursorTurnPhaseHelper::shouldPaintStreamingStrip(display, streaming, label, derived.showWorkLog)) {
        parts.strip->setLabel(label);
        shape << -kBodyGapBeforeStrip << kSlotStrip;
    }

    // The slots have already refreshed their own content, so the same slots with the same gaps
    // need no new layout. This spares the layout on most updates that only add text.
    if (shape == parts.shape)
        return;
    parts.shape = shape;
    _clearLayout();
    // The trailing summary has no entry, because it sits inside the work log and not in this
    // layout.
    QHash<int, QWidget *> byId{{kSlotStatus, parts.status},         {kSlotCommentaries, parts.commentaries},
                              {kSlotWorkLog, parts.workLog},       {kSlotSummary, parts.summary},
                              {kSlotStructural, parts.structural}, {kSlotQuestions, parts.questions},
                              {kSlotStrip, parts.strip}};
    // A slot that has left the layout would stay visible at its last position, so it is hidden.
    for (auto it = byId.cbegin(); it != byId.cend(); ++it) {
        if (!shape.contains(it.key()))
            it.value()->hide();
    }
    for (int entry : shape) {
        if (entry < 0) {
            m_layout->addSpacing(-entry);
            continue;
        }
        QWidget *slot = byId.value(entry);
        m_layout->addWidget(slot);
        // Needed for slots still hidden since they were made or since a shape that left them out.
        slot->show();
    }
}

} // namespace orvane
