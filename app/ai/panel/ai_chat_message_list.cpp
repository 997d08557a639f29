/*
 * Shows a chat transcript as a scrolling list that keeps widgets for the rows in or near the
 * viewport and stands in for the others with stored or averaged heights. A controller change that
 * differs from the last Inputs snapshot leads to rebuild(), which derives the rows, matches built
 * widgets to them by key and hands over to layoutRows(). layoutPass() picks the window of rows,
 * builds, measures and places them and sets the scrollbar, whose changes return through
 * scrollContentsBy as further passes. Heights live in one extent cache per chat. Wheel and drag
 * input feeds the callbacks and raises a shield against hover, which a click or a timer after the
 * scroll removes.
 */
#include "app/ai/panel/ai_chat_message_list.h"

#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/composer/ai_app_lifecycle_turn_helper.h"
#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_delivery.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/panel/ai_chat_hover_shield.h"
#include "app/ai/panel/ai_chat_list_extent_cache.h"
#include "app/ai/panel/ai_chat_list_extent_reporter.h"
#include "app/ai/panel/ai_chat_list_summarize_row.h"
#include "app/ai/panel/ai_completed_assistant_message.h"
#include "app/ai/panel/ai_streaming_message_content_widget.h"
#include "app/ai/panel/ai_user_chat_message.h"
#include "app/core/after_frame.h"
#include "app/ui/orvane_desktop_smooth_scroll_physics.h"
#include "app/ui/orvane_scroll_area_focus_ring.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"
#include "app/ui/orvane_scrollable.h"
#include "app/ui/safe_scrollbar.h"

#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

namespace {

// A view with the list's horizontal inset and an optional top gap.
QWidget *chatListInset(QWidget *view, int top)
{
    // Made without a parent: the layout takes over view, and the holder gets its own owner when
    // buildRow() adds it to the row's column.
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(AiChatMessageList::kMessageInset, top, AiChatMessageList::kMessageInset, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    return holder;
}

} // namespace

// The order matters: connectPosition() reads the position of m_scrollable, and rebuild() comes
// last because its layout uses the scrollable, m_content and the hover shield.
AiChatMessageList::AiChatMessageList(ControllerAiAssistant &assistant, OrvaneSmoothScrollController *scrollController,
                                     AiChatMessageListCallbacks callbacks, QWidget *parent)
    : QAbstractScrollArea(parent), m_assistant(assistant), m_scrollController(scrollController),
      m_callbacks(std::move(callbacks))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A Tab stop of its own, so the keyboard can read the whole transcript
    // and not only the rows that are built and carry controls.
    setFocusPolicy(Qt::StrongFocus);
    OrvaneScrollAreaFocusRing::install(this);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    m_scrollable = new OrvaneScrollable(this, m_scrollController, Qt::Vertical,
                                        std::make_shared<OrvaneDesktopSmoothScrollPhysics>());
    m_safeScrollbar = new SafeScrollbar(this, m_scrollController, Qt::Vertical);
    // Installed after the scrollable's filter, so this one sees wheel steps first.
    viewport()->installEventFilter(this);
    // Rows stand at their content offsets inside this one widget; a scroll
    // moves it alone instead of every row.
    m_content = new QWidget(viewport());
    m_content->setObjectName(QStringLiteral("transcript-rows"));
    // A click ends the lock at once: it is the user's, whatever scrolls.
    m_hoverShield = new AiChatHoverShield(
        [this] {
            m_hoverUnlockTimer.cancel();
            _setHoverLocked(false);
        },
        viewport());
    m_hoverShield->setObjectName(QStringLiteral("hover-lock"));
    m_hoverShield->hide();
    connectPosition();
    connect(&m_assistant, &ChangeNotifier::changed, this, &AiChatMessageList::onControllerChanged);
    rebuild();
}

// The pending unlock calls back into this list, so it is cancelled before the members go.
AiChatMessageList::~AiChatMessageList() { m_hoverUnlockTimer.cancel(); }

void AiChatMessageList::setMessageCount(int count)
{
    // A negative count is taken as 0. The count is part of Inputs, so a changed one fails the
    // comparison in onControllerChanged() and reaches rebuild().
    count = std::max(0, count);
    if (count == m_messageCount)
        return;
    m_messageCount = count;
    onControllerChanged();
}

// ---- Rows ---------------------------------------------------------------------------------

QString AiChatMessageList::rowKeyAt(int index) const
{
    // With 3 loaded messages and a count of 5, indexes 0 to 2 give message ids, 3 and 4 give
    // placeholder keys made from the index, and 5 gives the live row's key, whether or not a live
    // row exists now.
    const QList<MessageModel> &messages = m_assistant.transcript()._messages;
    if (index >= 0 && index < messages.size())
        return messages.at(index).uid;
    if (index < m_messageCount)
        return kMessageIndexKeyPrefix + QString::number(index);
    return kStreamingRowKey;
}

// A snapshot by value, so that a later change can be found by comparing two of them. Without a
// selected chat the id is the empty string and the summary fields keep their defaults.
AiChatMessageList::Inputs AiChatMessageList::currentInputs() const
{
    Inputs inputs;
    const AiAssistantTranscript &transcript = m_assistant.transcript();
    inputs.chatId = m_assistant.chat().selectedChatId().value_or(QString());
    inputs.transcriptRevision = transcript._transcriptRevision;
    inputs.transcriptLength = transcript._messages.size();
    inputs.lastMessageId = transcript._messages.isEmpty() ? QString() : transcript._messages.last().uid;
    if (const std::optional<ChatSessionModel> chat = m_assistant.chat().selectedChat()) {
        inputs.summary = chat->conversationSummary;
        inputs.summaryThroughMessageId = chat->conversationSummaryThroughMessageId;
    }
    inputs.restoring = transcript._transcriptRestoring;
    inputs.restoringChatId = transcript._restoringTranscriptChatId;
    inputs.hydrating = transcript._transcriptHydrating;
    inputs.busy = m_assistant.isSelectedChatTurnBusy();
    inputs.finishing = m_assistant.isSelectedChatTurnFinishing();
    inputs.messageCount = m_messageCount;
    return inputs;
}

// m_inputs is empty until the first rebuild, so the first call cannot be skipped.
void AiChatMessageList::onControllerChanged()
{
    // Most changes of the controller are none of the list's business.
    if (m_inputs && *m_inputs == currentInputs())
        return;
    rebuild();
}

// Finds the chat's cache or makes one. The vector owns the caches through unique_ptr, so a
// returned pointer survives the vector growing or shifting, but not the eviction of its own entry.
AiChatListExtentCache *AiChatMessageList::cacheForChat(const QString &chatId)
{
    for (const auto &entry : m_extentCaches) {
        if (entry.first == chatId)
            return entry.second.get();
    }
    // The front entry is the one made longest ago. Looking a chat up does not move it, so eviction
    // follows the order of creation and not of use.
    if (int(m_extentCaches.size()) >= kMaxExtentCaches)
        m_extentCaches.erase(m_extentCaches.begin());
    m_extentCaches.emplace_back(chatId, std::make_unique<AiChatListExtentCache>());
    return m_extentCaches.back().second.get();
}

// Unlike cacheForChat() this adds nothing and evicts nothing; a chat without a cache gives null.
AiChatListExtentCache *AiChatMessageList::extentCacheForChat(const QString &chatId) const
{
    for (const auto &entry : m_extentCaches) {
        if (entry.first == chatId)
            return entry.second.get();
    }
    return nullptr;
}

QStringList AiChatMessageList::extentCacheChatIds() const
{
    // In order of creation, so the first id is the next to be evicted.
    QStringList ids;
    for (const auto &entry : m_extentCaches)
        ids << entry.first;
    return ids;
}

// Makes one row for each index below m_messageCount, so a row's index equals its message's index,
// and puts the live row last. With 5 loaded messages, a count of 3 and a live row there are 4
// rows, the live one at index 3.
std::vector<AiChatMessageList::Row> AiChatMessageList::computeRows(const Inputs &inputs, bool liveRow) const
{
    const QList<MessageModel> &messages = m_assistant.transcript()._messages;
    const AiAssistantDelivery &delivery = m_assistant.delivery();
    const QString summary = inputs.summary.trimmed();
    std::vector<Row> rows;
    rows.reserve(size_t(m_messageCount) + (liveRow ? 1 : 0));
    for (int i = 0; i < m_messageCount; ++i) {
        Row row;
        if (i >= messages.size()) {
            // The count can run ahead of the loaded messages. Such a row has no message and keeps
            // the default kind; its key is not in m_indexByMessageId, so rebuild() drops its
            // widget rather than reusing it when it next matches rows.
            row.key = kMessageIndexKeyPrefix + QString::number(i);
            rows.push_back(std::move(row));
            continue;
        }
        row.message = messages.at(i);
        row.key = row.message.uid;
        // A hidden reply still gets a row, because leaving it out would shift the later rows away
        // from their message indexes. Messages of other roles are not hidden here.
        const bool hidden = row.message.role == MessageRole::assistant
                            && (delivery.isHiddenDeliveryErrorAssistantMessage(row.key)
                                || delivery.isFoldedThinkingContinuation(row.key)
                                || delivery.isSupersededAssistantDuringActiveTurn(row.key));
        row.kind = hidden ? RowKind::Hidden : RowKind::Message;
        // A summary whose last covered message is hidden or has no row is not shown, and one of
        // nothing but white space counts as none.
        if (!hidden && !summary.isEmpty() && row.key == inputs.summaryThroughMessageId)
            row.summaryAfter = summary;
        rows.push_back(std::move(row));
    }
    if (liveRow)
        rows.push_back(Row{kStreamingRowKey, RowKind::Streaming, {}, {}});
    return rows;
}

// Relies on m_rows, m_liveRow and m_indexByMessageId being in step, as they are once rebuild() has
// replaced all three.
std::optional<int> AiChatMessageList::indexForKey(const QString &key) const
{
    if (key == kStreamingRowKey) {
        if (m_liveRow)
            return int(m_rows.size()) - 1;
        return std::nullopt;
    }
    const auto it = m_indexByMessageId.constFind(key);
    // The map covers all loaded messages, but the rows stop at m_messageCount, so an id beyond
    // that has no row to point to.
    if (it == m_indexByMessageId.constEnd() || *it >= m_messageCount)
        return std::nullopt;
    return *it;
}

// Derives rows, key index and live state first, since the matching of built widgets below looks
// them up through indexForKey(). Rows not yet built are left to layoutPass().
void AiChatMessageList::rebuild()
{
    const Inputs inputs = currentInputs();
    const bool chatChanged = !m_inputs || m_inputs->chatId != inputs.chatId;
    m_inputs = inputs;
    // Kept for comparison and not to be dereferenced: cacheForChat() may evict and free this cache
    // on the next line.
    AiChatListExtentCache *previousCache = m_cache;
    m_cache = cacheForChat(inputs.chatId);
    m_liveRow = inputs.busy && !inputs.finishing;
    // Any of the three restore states makes cacheExtent() use the hydrating value in the layout
    // that follows.
    m_hydrating = inputs.restoring || inputs.restoringChatId.has_value() || inputs.hydrating;

    const QList<MessageModel> &messages = m_assistant.transcript()._messages;
    QStringList keys;
    keys.reserve(messages.size() + 1);
    m_indexByMessageId.clear();
    for (int i = 0; i < messages.size(); ++i) {
        keys << messages.at(i).uid;
        // For an id seen twice the first index wins. layoutPass() depends on this to tell the
        // second occurrence apart and give it a widget key of its own.
        if (!m_indexByMessageId.contains(messages.at(i).uid))
            m_indexByMessageId.insert(messages.at(i).uid, i);
    }
    if (m_liveRow)
        keys << kStreamingRowKey;
    m_cache->retainKeys(keys);

    const QString summaryKey = inputs.summaryThroughMessageId + QLatin1Char(':') + QString::number(inputs.summary.size());
    const QString fingerprint =
        AiAppLifecycleTurnHelper::chatListChildFingerprint(messages, false, m_liveRow, summaryKey);
    std::vector<Row> rows = computeRows(inputs, m_liveRow);
    // If none of these differ, the built widgets are left as they are and just the layout runs.
    const bool delegateChanged = chatChanged || rows.size() != m_rows.size() || fingerprint != m_fingerprint
                                 || m_cache != previousCache;
    m_rows = std::move(rows);
    // Needed even though refreshStoredHeights() compares the cache pointer, size and revision: the
    // rows may have new keys at the same count, and a new cache may get the address of a freed
    // one.
    m_storedHeightsValid = false;
    m_fingerprint = fingerprint;

    if (delegateChanged) {
        // Rows are found again by key, so a message inserted in front moves
        // the later rows instead of making them anew.
        const QStringList builtKeys = m_built.keys();
        // Walks a copy of the keys because dropRow() erases from m_built.
        for (const QString &widgetKey : builtKeys) {
            BuiltRow &built = m_built[widgetKey];
            // A widget for a repeated id has a key such as "m1#5", which differs from its row key,
            // so it is dropped here and built again by the layout if it is in the window.
            const std::optional<int> index = indexForKey(built.row.key);
            if (!index || widgetKey != built.row.key) {
                dropRow(widgetKey);
                continue;
            }
            const Row &next = m_rows[size_t(*index)];
            // Kind, user side and the presence of a summary decide which widgets buildRow() puts
            // in the column. If one of them changes, the row is built anew; other changes are
            // passed to the existing widgets.
            const bool userBefore = built.row.message.role == MessageRole::user;
            const bool userNow = next.message.role == MessageRole::user;
            if (next.kind != built.row.kind || userBefore != userNow
                || next.summaryAfter.isEmpty() != built.row.summaryAfter.isEmpty()) {
                dropRow(widgetKey);
                continue;
            }
            if (next.kind == RowKind::Message && !(next.message == built.row.message)) {
                if (auto *user = qobject_cast<AiUserChatMessage *>(built.view))
                    user->setMessage(next.message);
                else if (auto *reply = qobject_cast<AiCompletedAssistantMessage *>(built.view))
                    reply->setMessage(next.message);
            }
            if (built.summary)
                built.summary->setSummary(next.summaryAfter);
            // The reporter still holds the cache it was built with, which may belong to another
            // chat or have been evicted.
            built.reporter->setCache(m_cache);
            // With one message inserted in front, a kept widget goes from index 4 to 5; the layout
            // below then moves it.
            built.row = next;
            built.index = *index;
        }
    }
    layoutRows();
}

// The caller must pass a valid row index, put the result into m_built and size it. The reporter is
// a child of m_content from the start but stays hidden until layoutPass() places it. Hidden and
// missing rows have no view, so users of built.view must expect null.
AiChatMessageList::BuiltRow AiChatMessageList::buildRow(int index)
{
    const Row &row = m_rows[size_t(index)];
    std::function<void()> onExtentChanged;
    // The live row grows with every delta; its growth is laid out, not
    // pushed through the scrollbar sync.
    if (row.kind != RowKind::Streaming)
        onExtentChanged = [this] { _syncScrollbarMetrics(); };
    auto *reporter = new AiChatListExtentReporter(row.key, m_cache, std::move(onExtentChanged), m_content);
    reporter->setObjectName(row.key);
    QVBoxLayout *column = reporter->column();
    BuiltRow built;
    built.reporter = reporter;
    built.row = row;
    built.index = index;
    switch (row.kind) {
    case RowKind::Message: {
        const bool user = row.message.role == MessageRole::user;
        if (user) {
            built.view = new AiUserChatMessage(m_assistant, row.message);
            column->addWidget(chatListInset(built.view, 0));
        } else {
            built.view = new AiCompletedAssistantMessage(m_assistant, row.message);
            column->addWidget(built.view);
        }
        if (!row.summaryAfter.isEmpty()) {
            built.summary = new AiChatListSummarizeRow(row.summaryAfter);
            column->addWidget(chatListInset(built.summary, kSummaryGap));
        }
        // The gap belongs to the row's own column, so it is part of the measured and stored height
        // and tops can be plain sums of heights.
        column->addSpacing(user ? kGapAfterUserRow : kGapAfterOtherRow);
        break;
    }
    case RowKind::Hidden: {
        // An empty widget with a name keeps the row findable. No gap is added, in keeping with the
        // height of 0 that layoutPass() assumes for a hidden row before it is built.
        auto *empty = new QWidget;
        empty->setObjectName(kHiddenRowNamePrefix + row.key);
        empty->setFixedSize(0, 0);
        column->addWidget(empty);
        break;
    }
    case RowKind::Missing:
        break;
    case RowKind::Streaming:
        built.view = new AiStreamingMessageContentWidget(m_assistant);
        built.view->setObjectName(kStreamingRowKey);
        column->addWidget(built.view);
        column->addSpacing(kGapAfterOtherRow);
        break;
    }
    // A row can change size while a pass is measuring or placing it, so the new layout is queued
    // after the frame and several resizes share one run.
    reporter->setOnContentResized([this] { scheduleLayout(); });
    return built;
}

int AiChatMessageList::builtRowHeight(const BuiltRow &built, int width) const
{
    const int measured = built.reporter->measuredHeight(width);
    // A reply not yet shown in full keeps the height it had when last shown
    // whole: its placeholder, or its body before the heavy blocks, is
    // shorter, and the rows below would move up into view, be built there,
    // and move down again a frame later.
    const auto *reply = qobject_cast<const AiCompletedAssistantMessage *>(built.view);
    // The cast gives null for user rows, the live row and rows without a view, so these take the
    // measured height as it is.
    if (!reply || !reply->awaitsFullBody())
        return measured;
    // With 480.6 stored and 120 measured the row stands at 481; measured at 600 it gets 600.
    // Without a stored height the measured one has to do.
    const std::optional<double> stored = m_cache->heightOf(built.row.key);
    return stored ? std::max(measured, int(std::lround(*stored))) : measured;
}

// Takes the key of m_built, which differs from the row key for a repeated id. An unknown key does
// nothing.
void AiChatMessageList::dropRow(const QString &widgetKey)
{
    const auto it = m_built.find(widgetKey);
    if (it == m_built.end())
        return;
    // Copied out first, because erasing the entry ends the iterator.
    AiChatListExtentReporter *reporter = it->reporter;
    m_built.erase(it);
    // A row may be dropped from inside one of its own handlers (a block that
    // sent a layout change), so it goes once the stack has unwound.
    reporter->hide();
    reporter->deleteLater();
}

QStringList AiChatMessageList::builtRowKeys() const
{
    // m_built is not ordered by position, so the rows are sorted by index. The result holds row
    // keys, so an id built twice appears twice.
    std::vector<std::pair<int, QString>> ordered;
    for (const BuiltRow &built : m_built)
        ordered.emplace_back(built.index, built.row.key);
    std::sort(ordered.begin(), ordered.end());
    QStringList keys;
    for (const auto &entry : ordered)
        keys << entry.second;
    return keys;
}

QWidget *AiChatMessageList::rowWidget(const QString &rowKey) const
{
    // Returns the reporter that wraps the whole row, not the message view in it. For a repeated id
    // this finds the widget of the first occurrence; a row outside the built window gives null.
    const auto it = m_built.constFind(rowKey);
    return it == m_built.constEnd() ? nullptr : it->reporter;
}

std::optional<int> AiChatMessageList::rowTop(const QString &rowKey) const
{
    // Offsets are in content coordinates from the last pass and exist for unbuilt rows too, where
    // they rest on stored or estimated heights. Both sizes bound the loop because rebuild()
    // replaces m_rows before the next pass replaces m_tops.
    for (int i = 0; i < int(m_rows.size()) && i < int(m_tops.size()); ++i) {
        if (m_rows[size_t(i)].key == rowKey)
            return m_tops[size_t(i)];
    }
    return std::nullopt;
}

// The extent counts in pixels and applies both above and below the viewport.
int AiChatMessageList::cacheExtent() const { return m_hydrating ? kHydratingCacheExtent : kCacheExtent; }

OrvaneScrollPosition *AiChatMessageList::scrollPosition() const { return m_scrollable->position(); }

// ---- Layout -------------------------------------------------------------------------------

void AiChatMessageList::scheduleLayout()
{
    if (m_layoutScheduled)
        return;
    m_layoutScheduled = true;
    // The flag is looked at again because a direct layoutRows() in the meantime clears it, and the
    // queued run would then repeat finished work.
    AfterFrame::schedule(this, [this] {
        if (m_layoutScheduled)
            layoutRows();
    });
}

void AiChatMessageList::scheduleCatchUp()
{
    if (m_catchUpScheduled)
        return;
    m_catchUpScheduled = true;
    AfterFrame::scheduleNextFrame(this, [this] {
        // Cleared before the layout, since layoutPass() calls scheduleCatchUp() again while rows
        // still wait. With the flag left set, the chain would end after one frame.
        m_catchUpScheduled = false;
        // The budget is above zero just during this layout and is shared by its passes. Layouts
        // from scrolling or resizing find 0 and leave costly rows beyond the view to a later
        // frame.
        m_offscreenBuildsLeft = kOffscreenBuildsPerFrame;
        layoutRows();
        m_offscreenBuildsLeft = 0;
    });
}

void AiChatMessageList::layoutRows()
{
    if (m_inLayout) {
        m_layoutAgain = true;
        return;
    }
    m_inLayout = true;
    m_layoutScheduled = false;
    // Setting the scrollbar's range or value comes back here through
    // scrollContentsBy; those passes run after this one.
    int passes = 0;
    // The counter goes up after each finished pass, so kMaxLayoutPasses is the most passes one
    // call can make.
    do {
        m_layoutAgain = false;
        layoutPass();
    } while (m_layoutAgain && ++passes < kMaxLayoutPasses);
    m_inLayout = false;
    // Still unsettled (the end keeps moving out as rows are measured): the
    // next frame goes on from here.
    if (m_layoutAgain)
        scheduleLayout();
}

// Copies the cache's heights into a vector by row index, so that scroll steps need no lookup by
// key for each row. The copy holds as long as the rows, the cache and its revision stay the same.
void AiChatMessageList::refreshStoredHeights()
{
    if (m_storedHeightsValid && m_storedHeightsCache == m_cache && m_storedHeightsRevision == m_cache->revision()
        && m_storedHeights.size() == m_rows.size())
        return;
    // NaN marks a row without a stored height, which keeps it apart from a row stored as 0.
    m_storedHeights.assign(m_rows.size(), std::numeric_limits<double>::quiet_NaN());
    double sum = 0;
    int measured = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (const std::optional<double> height = m_cache->heightOf(m_rows[i].key)) {
            m_storedHeights[i] = *height;
            sum += *height;
            ++measured;
        }
    }
    // Stored heights of 100 and 200 give 150 for every unmeasured row. The constant is used while
    // nothing has been measured, which also avoids dividing by zero.
    m_storedAverage = measured > 0 ? sum / measured : AiChatListExtentCache::kUnmeasuredRowHeight;
    m_storedHeightsValid = true;
    m_storedHeightsCache = m_cache;
    m_storedHeightsRevision = m_cache->revision();
}

// Notes what must stay still on screen, then builds and measures until the window settles, and
// after that drops, places and reports the rows and sets the scrollbar. Call it through
// layoutRows(), which handles the passes that the scrollbar calls set off.
void AiChatMessageList::layoutPass()
{
    const int width = viewport()->width();
    const int viewportHeight = viewport()->height();
    const int n = int(m_rows.size());
    QScrollBar *bar = verticalScrollBar();
    // Judged against the range of the previous pass, before this one changes it: once new text has
    // raised the maximum, a list that stood at its end would look scrolled up. An empty list with
    // value and maximum 0 counts as being at the end.
    const bool followEnd = m_keepsEndInView && bar->value() >= bar->maximum() - int(kWheelEdgeSlop);

    // The first row in view stays where it is on screen when rows above it
    // turn out taller or shorter than estimated. Rows still stand where the
    // previous pass put them.
    std::optional<std::pair<QString, int>> anchor;
    if (!followEnd) {
        // n stands for no anchor yet. The map is not in transcript order, so the loop looks for
        // the lowest index in view.
        int anchorIndex = n;
        for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
            const int contentTop = it->reporter->y();
            const bool inView = contentTop + it->reporter->height() > bar->value()
                                && contentTop < bar->value() + viewportHeight;
            if (it->index < anchorIndex && it->index < n && inView) {
                anchorIndex = it->index;
                anchor.emplace(it.key(), contentTop - bar->value());
            }
        }
    }

    refreshStoredHeights();
    const double fallback = m_storedAverage;
    std::vector<int> heights(size_t(n), 0);
    std::vector<bool> isBuilt(size_t(n), false);
    // Built rows are measured again at the current width; the stored heights below fill in for the
    // rest.
    for (const BuiltRow &built : m_built) {
        if (built.index < n) {
            heights[size_t(built.index)] = builtRowHeight(built, width);
            isBuilt[size_t(built.index)] = true;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (isBuilt[size_t(i)])
            continue;
        const Row &row = m_rows[size_t(i)];
        if (row.kind == RowKind::Hidden || row.kind == RowKind::Missing)
            continue;
        const double stored = m_storedHeights[size_t(i)];
        heights[size_t(i)] = int(std::lround(std::isnan(stored) ? fallback : stored));
    }

    const auto buildAt = [&](int i) {
        QString widgetKey = m_rows[size_t(i)].key;
        // A message id seen twice gets a second widget of its own.
        const RowKind kind = m_rows[size_t(i)].kind;
        // Just message ids can repeat. Placeholder keys are not in the index map, so without the
        // check on kind they would fail the comparison and get a suffix too.
        if ((kind == RowKind::Message || kind == RowKind::Hidden) && indexForKey(widgetKey) != i)
            widgetKey += QStringLiteral("#") + QString::number(i);
        // Inserting over an entry would lose track of its reporter, which would stay behind as a
        // child of m_content.
        if (m_built.contains(widgetKey))
            dropRow(widgetKey);
        BuiltRow built = buildRow(i);
        heights[size_t(i)] = builtRowHeight(built, width);
        built.reporter->resize(width, heights[size_t(i)]);
        isBuilt[size_t(i)] = true;
        m_built.insert(widgetKey, built);
    };
    // A list nobody sees has no view to build first: it builds its window.
    const bool viewFirst = viewportHeight > 0 && viewport()->isVisible();
    std::vector<int> tops(size_t(n), 0);
    int first = 0;
    int last = -1;
    int scroll = bar->value();
    bool rowsWait = false;
    // Real heights can move the window. If rows estimated at 100 pixels turn out to be 40, more of
    // them fit in the view and the next round builds those. It ends when a round builds nothing,
    // or after 8 rounds if the heights keep shifting.
    for (int round = 0; round < 8; ++round) {
        int y = 0;
        for (int i = 0; i < n; ++i) {
            tops[size_t(i)] = y;
            y += heights[size_t(i)];
        }
        // Following the end, the rows to build are the last ones, wherever
        // the estimate of the rows above puts them.
        if (followEnd)
            scroll = std::max(0, y - viewportHeight);
        if (anchor) {
            // A row whose top was 900 at scroll 950 is anchored at -50. If the rows above grow by
            // 30, its top is 930 and scroll becomes 980, so it stays put on screen. It is looked
            // up by key each round because buildAt() changes m_built.
            const auto it = m_built.constFind(anchor->first);
            if (it != m_built.constEnd() && it->index < n)
                scroll = std::max(0, tops[size_t(it->index)] - anchor->second);
        }
        // With scroll 1000, a viewport of 600 and an extent of 250 the window runs from 750 to
        // 1850. Rows that just touch either edge are included.
        const int low = scroll - cacheExtent();
        const int high = scroll + viewportHeight + cacheExtent();
        // first above last means an empty window, so the build loop below does not run.
        first = n;
        last = -1;
        for (int i = 0; i < n; ++i) {
            if (tops[size_t(i)] + heights[size_t(i)] < low)
                continue;
            // Tops do not decrease from row to row, so no later row can be in the window.
            if (tops[size_t(i)] > high)
                break;
            first = std::min(first, i);
            last = i;
        }
        // Pixels between a row and the viewport; 0 for a row in view.
        const auto distance = [&](int i) {
            // With scroll 1000 and a viewport of 600, a row from 700 to 900 is 100 away, and so is
            // one that starts at 1700.
            const int top = tops[size_t(i)];
            const int bottom = top + heights[size_t(i)];
            if (bottom <= scroll)
                return scroll - bottom;
            if (top >= scroll + viewportHeight)
                return top - (scroll + viewportHeight);
            return 0;
        };
        bool builtAny = false;
        std::vector<int> offscreen;
        for (int i = first; i <= last; ++i) {
            if (isBuilt[size_t(i)])
                continue;
            const RowKind kind = m_rows[size_t(i)].kind;
            // These hold no message view, so they are built at once even outside the view and use
            // none of the frame's budget.
            const bool cheap = kind == RowKind::Hidden || kind == RowKind::Missing;
            if (viewFirst && !cheap && distance(i) > 0) {
                offscreen.push_back(i);
                continue;
            }
            buildAt(i);
            builtAny = true;
        }
        // The view settles first; then this frame's share of the rows
        // beyond it, nearest first, and the layout runs again with their
        // measured heights.
        size_t builtOffscreen = 0;
        if (!builtAny && !offscreen.empty() && m_offscreenBuildsLeft > 0) {
            // The stable sort keeps transcript order between rows at the same distance.
            std::stable_sort(offscreen.begin(), offscreen.end(),
                             [&](int a, int b) { return distance(a) < distance(b); });
            for (; builtOffscreen < offscreen.size() && m_offscreenBuildsLeft > 0; ++builtOffscreen) {
                buildAt(offscreen[builtOffscreen]);
                --m_offscreenBuildsLeft;
            }
            builtAny = true;
        }
        // Set anew each round, so the last round decides. With 7 rows waiting and a budget of 2,
        // one round builds 2, and the next finds 5 waiting and no budget, which leaves this true.
        rowsWait = offscreen.size() > builtOffscreen;
        if (!builtAny)
            break;
    }
    if (rowsWait)
        scheduleCatchUp();

    // Rows are dropped after the rounds have settled, so one that leaves the window for a single
    // round keeps its widget.
    const QStringList builtKeys = m_built.keys();
    for (const QString &widgetKey : builtKeys) {
        const int index = m_built[widgetKey].index;
        if (index < first || index > last || index >= n)
            dropRow(widgetKey);
    }
    int lastBuilt = -1;
    // The loop above left just rows inside the window, so the index fits both vectors.
    for (BuiltRow &built : m_built) {
        const int i = built.index;
        const QRect place(0, tops[size_t(i)], width, heights[size_t(i)]);
        // An unchanged place is skipped to spare the row a needless geometry update.
        if (built.reporter->geometry() != place)
            built.reporter->setGeometry(place);
        // Qt keeps a child hidden when it is added to a parent that is already visible, so a new
        // row has to be shown.
        if (built.reporter->isHidden())
            built.reporter->show();
        lastBuilt = std::max(lastBuilt, i);
    }
    const int rowsEnd = n > 0 ? tops[size_t(n - 1)] + heights[size_t(n - 1)] : 0;
    // Stored before the rows report, so that rowTop() gives this pass's offsets from there on. The
    // local vector has been moved from, and the code below reads m_tops.
    m_tops = std::move(tops);
    for (BuiltRow &built : m_built)
        built.reporter->report(m_scrollable->position());

    // Rows waiting to be built are laid out as boxes of their stored or
    // estimated height, so the laid-out rows end where a fully built window
    // would, and the estimate of the end does not move back and forth as
    // they are built.
    const int lastLaidOut = last >= first ? last : lastBuilt;
    const double trailingOffset =
        lastLaidOut >= 0 ? double(m_tops[size_t(lastLaidOut)] + heights[size_t(lastLaidOut)]) : 0.0;
    m_contentHeight = m_cache->estimateMaxScrollOffset(
        n, [this](int i) { return m_rows[size_t(i)].key; }, lastLaidOut, trailingOffset);
    // Content of 1500.2 in a viewport of 600 gives a maximum of 901; rounding up keeps the last
    // part of a pixel reachable. Content shorter than the viewport gives 0.
    const int maximum = std::max(0, int(std::ceil(m_contentHeight)) - viewportHeight);
    bar->setPageStep(std::max(1, viewportHeight));
    // The range comes before the value because setValue() clamps to it. Shrinking the range can
    // itself change the value, which asks for another pass through scrollContentsBy.
    bar->setRange(0, maximum);
    const int wanted = followEnd ? maximum : std::clamp(scroll, 0, maximum);
    const QRect contentPlace(0, -scroll, width, std::max({rowsEnd, viewportHeight, int(std::ceil(m_contentHeight))}));
    if (m_content->geometry() != contentPlace)
        m_content->setGeometry(contentPlace);
    // A new value also asks for another pass, which places m_content again from where the bar then
    // stands.
    if (bar->value() != wanted)
        bar->setValue(wanted);
    if (m_hoverShield->isVisible())
        m_hoverShield->raise();
}

void AiChatMessageList::_syncScrollbarMetrics()
{
    if (m_scrollbarSyncScheduled)
        return;
    m_scrollbarSyncScheduled = true;
    AfterFrame::schedule(this, [this] {
        // Cleared before the checks below, so a sync skipped during a scroll does not block later
        // ones.
        m_scrollbarSyncScheduled = false;
        const OrvaneScrollPosition *position = m_scrollable->position();
        // A skipped sync is not queued again: scroll steps that move the bar run layoutRows()
        // themselves and pick up the new heights.
        if (!position->isLaidOut() || position->isScrolling()
            || position->userScrollDirection() != OrvaneScrollPosition::ScrollDirection::Idle)
            return;
        layoutRows();
    });
}

void AiChatMessageList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_hoverShield->setGeometry(viewport()->rect());
    // Runs at once because row heights depend on the viewport's width.
    layoutRows();
}

void AiChatMessageList::scrollContentsBy(int, int)
{
    // Rows are placed by offset; a scroll is a layout at the new offset.
    layoutRows();
}

// ---- Input --------------------------------------------------------------------------------

bool AiChatMessageList::event(QEvent *event)
{
    // Taken here even when no callback is set, so the notification ends at the list.
    if (event->type() == AiChatUserLayoutChangeNotification::eventType()) {
        if (m_callbacks.onUserLayoutChange)
            m_callbacks.onUserLayoutChange();
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

bool AiChatMessageList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport()) {
        // onWheel() just observes. The event goes on to the base class and the other filters, so
        // the scrollable still does the scrolling.
        if (event->type() == QEvent::Wheel)
            onWheel(static_cast<QWheelEvent *>(event));
        else if (event->type() == QEvent::Resize) {
            // The scrollbar showing or hiding narrows or widens the rows.
            m_hoverShield->setGeometry(viewport()->rect());
            scheduleLayout();
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void AiChatMessageList::onWheel(const QWheelEvent *event)
{
    const double delta = OrvaneScrollable::wheelDelta(event, Qt::Vertical);
    if (std::abs(delta) <= kWheelMinDelta)
        return;
    const OrvaneScrollPosition *position = m_scrollable->position();
    // Before the first layout there are no pixels or extents to read, so the edge test is skipped
    // and the step counts as a scroll.
    if (position->isLaidOut()) {
        const double pixels = *position->pixels();
        // A step further down at the bottom moves nothing. Without this return it would lock hover
        // and tell the callbacks of a scroll that does not happen; the next test does the same for
        // the top.
        if (delta > 0 && *position->maxScrollExtent() - pixels <= kWheelEdgeSlop)
            return;
        if (delta < 0 && pixels - *position->minScrollExtent() <= kWheelEdgeSlop)
            return;
    }
    _lockHoverForScroll();
    if (delta < 0 && m_callbacks.onScrollUpIntent)
        m_callbacks.onScrollUpIntent();
    if (m_callbacks.onUserScrollStart)
        m_callbacks.onUserScrollStart();
    // A step the position does not take ends no scroll; hover must not stay locked.
    AfterFrame::schedule(this, [this] {
        // Asked after the frame, because this filter runs before the scrollable has handled the
        // step.
        if (!m_scrollable->position()->isScrolling())
            _scheduleHoverUnlock();
    });
}

bool AiChatMessageList::isProgrammaticScroll() const
{
    // Without a callback each scroll is taken to be the user's.
    return m_callbacks.isProgrammaticScroll && m_callbacks.isProgrammaticScroll();
}

// Needs m_scrollable to exist. The connections last as long as the list and the position do, and
// the lambdas keep the position pointer read here.
void AiChatMessageList::connectPosition()
{
    OrvaneScrollPosition *position = m_scrollable->position();
    connect(position, &OrvaneScrollPosition::scrollStarted, this, [this, position] {
        const bool drag = position->activity() == OrvaneScrollPosition::Activity::Drag;
        if (drag)
            _lockHoverForScroll();
        if (isProgrammaticScroll())
            return;
        // Just a drag is reported here, since onWheel() has already reported wheel steps.
        if (drag && m_callbacks.onUserScrollStart)
            m_callbacks.onUserScrollStart();
        m_lastDragPixels = position->pixels();
    });
    // A scrollbar drag moves the pixels directly; its updates are read here.
    connect(position, &OrvaneScrollPosition::changed, this, [this, position] {
        if (position->activity() != OrvaneScrollPosition::Activity::Drag || !position->pixels())
            return;
        // Going from 800 to 760 gives -40, an upward move. With no earlier value to compare, the
        // delta is 0 and no upward intent is reported.
        const double delta = m_lastDragPixels ? *position->pixels() - *m_lastDragPixels : 0.0;
        m_lastDragPixels = position->pixels();
        if (delta < 0 && m_callbacks.onScrollUpIntent)
            m_callbacks.onScrollUpIntent();
        // Called for each drag update and not once per drag, so the callback has to bear repeats.
        // The upward intent above is sent even during a programmatic scroll.
        if (!isProgrammaticScroll() && m_callbacks.onUserScrollStart)
            m_callbacks.onUserScrollStart();
    });
    connect(position, &OrvaneScrollPosition::scrollEnded, this, [this] {
        // Forgotten here so that the next drag does not measure its first delta from where this
        // one ended.
        m_lastDragPixels.reset();
        // Comes before the programmatic check, so that a lock is released whichever way the scroll
        // ended.
        _scheduleHoverUnlock();
        if (isProgrammaticScroll())
            return;
        if (m_callbacks.onUserScrollEnd)
            m_callbacks.onUserScrollEnd();
    });
    connect(position, &OrvaneScrollPosition::metricsChanged, this, [this] {
        if (m_callbacks.onScrollMetricsChanged)
            m_callbacks.onScrollMetricsChanged();
    });
}

// ---- Hover lock ---------------------------------------------------------------------------

void AiChatMessageList::_setHoverLocked(bool locked)
{
    if (m_hoverLocked == locked)
        return;
    m_hoverLocked = locked;
    if (locked) {
        // The shield is a sibling of m_content in the viewport. Filling the viewport and raised
        // above the rows, it gets the mouse in their place.
        m_hoverShield->setGeometry(viewport()->rect());
        m_hoverShield->show();
        m_hoverShield->raise();
    } else {
        m_hoverShield->hide();
    }
}

void AiChatMessageList::_lockHoverForScroll()
{
    // An unlock left over from the previous scroll would otherwise end the lock in the middle of
    // this one.
    m_hoverUnlockTimer.cancel();
    _setHoverLocked(true);
}

void AiChatMessageList::_scheduleHoverUnlock()
{
    // Each call starts the wait over, so after several scrolls in a row hover returns
    // kHoverUnlockMs after the last of them.
    m_hoverUnlockTimer.cancel();
    m_hoverUnlockTimer = Clock::instance().singleShot(kHoverUnlockMs, this, [this] { _setHoverLocked(false); });
}

} // namespace orvane
