/*
 * Shows the activity items of a reply as a column of keyed slots, joining neighbouring explore
 * items into groups and giving other items a tile each. setInputs passes the items through the
 * file diff dedupe, derives the file labels, plans the slots in m_slots and hands the lazy column
 * callbacks that look slots up by index. Planning is done by static functions that work from their
 * arguments, while _buildSlot and _refreshSlot turn a planned slot into a widget or update an
 * existing one.
 */
#include "app/ai/blocks/ai_activity_feed_widget.h"

#include "app/ai/blocks/ai_activity_tile.h"
#include "app/ai/blocks/ai_chat_viewport_lazy_column_widget.h"
#include "app/ai/blocks/ai_cursor_task_group_widget.h"
#include "app/ai/blocks/ai_explore_group_helper.h"
#include "app/ai/blocks/ai_explore_group_widget.h"
#include "app/ai/blocks/ai_sealed_activity_host_widget.h"
#include "app/ai/blocks/ai_work_log_expansion_store.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/markup/ai_path_display_helper.h"

#include <QVBoxLayout>

namespace orvane {
namespace {

QStringList feedFileDiffPaths(const AiActivityItemList &items)
{
    QStringList paths;
    for (const AiActivityItemPtr &item : items) {
        if (item && item->fileDiff())
            paths << item->fileDiff()->pathHint;
    }
    return paths;
}

AiSealedActivityHostWidget::Rezerer feedExploreContent(const AiFeedSlot &slot, bool streaming,
                                                       const QString &messageId)
{
    // The slot's fields are copied into the lambda, not referenced, so the factory stays usable
    // after setInputs has replaced m_slots.
    return [explores = slot.explores, taskGroup = slot.taskGroup, live = slot.live, key = slot.key, streaming,
            messageId](QWidget *parent) -> QWidget * {
        if (taskGroup)
            return new AiCursorTaskGroupWidget(explores, streaming, live, parent);
        return new AiExploreGroupWidget(explores, live, messageId, key, parent);
    };
}

} // namespace

AiActivityFeedWidget::AiActivityFeedWidget(const AiActivityFeedInputs &inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("activity-feed"));
    auto *layout = new QVBoxLayout(this);
    // The layout sizes the content only: a minimum worked out at the
    // narrowest width would lay every wrapped text out once more.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(0, 0, 0, 0);
    AiChatViewportLazyColumnWidget::Settings settings;
    settings.spacing = kSpacing;
    settings.overscan = kOverscan;
    settings.fallbackExtent = kFallbackExtent;
    settings.bootHead = kBootHead;
    settings.bootTail = kBootTail;
    m_column = new AiChatViewportLazyColumnWidget(settings, this);
    layout->addWidget(m_column);
    // Comes last because setInputs already works on m_column.
    setInputs(inputs);
}

// Unchanged inputs return early, so an item altered in place behind the same pointer would not be
// shown; a change has to arrive as a new record.
void AiActivityFeedWidget::setInputs(const AiActivityFeedInputs &inputs)
{
    // Items are shared records: the same pointers are the same items, and a
    // streaming reply hands most groups over unchanged.
    const bool same = m_column->itemCount() == m_slots.size() && inputs.items == m_inputs.items
                      && inputs.streaming == m_inputs.streaming && inputs.thinkingOpen == m_inputs.thinkingOpen
                      && inputs.messageId == m_inputs.messageId && inputs.projectRoot == m_inputs.projectRoot;
    // The flag lets the first call through: with empty inputs, the empty column and the empty
    // m_slots would already count as the same.
    if (same && m_initialised)
        return;
    m_initialised = true;
    m_inputs = inputs;
    const AiActivityItemList prepared =
        AiCursorFileDiffHelper::dedupeFileDiffActivityItems(m_inputs.items, m_inputs.projectRoot);
    const QStringList paths = feedFileDiffPaths(prepared);
    // A label depends on the whole list of paths, so all are worked out again when the list
    // changes, and kept while only other items grow.
    if (paths != m_labelPaths) {
        m_labelPaths = paths;
        m_labels = _fileDiffDisplayLabels(prepared);
    }
    // The slots must be replaced before setItems, whose callbacks index into m_slots.
    m_slots = _slotsFor(prepared, m_labels, m_inputs.streaming, m_inputs.thinkingOpen, m_inputs.messageId);
    m_column->setItems(
        int(m_slots.size()), [this](int i) { return m_slots.at(i).key; },
        [this](QWidget *parent, int i) { return _buildSlot(parent, i); },
        [this](QWidget *view, int i) { return _refreshSlot(view, i); },
        [this](int i) { return m_slots.at(i).extent; });
}

QWidget *AiActivityFeedWidget::slotView(int index) const { return m_column->viewAt(index); }

QHash<QString, QString> AiActivityFeedWidget::_fileDiffDisplayLabels(const AiActivityItemList &items)
{
    const QStringList paths = feedFileDiffPaths(items);
    QHash<QString, QString> labels;
    for (const QString &path : paths) {
        if (!labels.contains(path))
            labels.insert(path, AiPathDisplayHelper::uniqueAmong(path, paths));
    }
    return labels;
}

// A group stays live while nothing but file diffs and further explore items follow it; another
// kind or a null item ends it. With explore, file diff, explore, both groups are live, since only
// a diff and an explore follow the first.
bool AiActivityFeedWidget::_isExploreGroupStreaming(const AiActivityItemList &items, qsizetype lastIndex,
                                                    bool streaming, bool thinkingOpen)
{
    if (!streaming || thinkingOpen)
        return false;
    for (qsizetype i = lastIndex + 1; i < items.size(); ++i) {
        const AiActivityItemPtr &item = items.at(i);
        if (!item || (item->kind() != AiActivityKind::fileDiff && item->kind() != AiActivityKind::explore))
            return false;
    }
    return true;
}

QList<AiFeedSlot> AiActivityFeedWidget::_exploreSlots(const QString &runKey, bool runLive,
                                                     const QList<AiExploreActivity> &explores,
                                                     const QString &messageId)
{
    QList<AiFeedSlot> made;
    const QList<QList<AiExploreActivity>> segments = AiExploreGroupHelper::segmentsFor(explores);
    // Counts the entries before the segment, which keeps keys apart when a family returns within
    // one run: segments of 2, 1 and 3 entries get the offsets 0, 2 and 3. A segment that grows at
    // its end keeps its key.
    qsizetype offset = 0;
    for (qsizetype s = 0; s < segments.size(); ++s) {
        const QList<AiExploreActivity> &segment = segments.at(s);
        if (segment.isEmpty())
            continue;
        const AiExploreFamily family = AiExploreGroupHelper::familyOf(segment.first().kind);
        AiFeedSlot slot;
        slot.key = runKey + QLatin1Char(':') + AiExploreGroupHelper::familyName(family) + QLatin1Char(':')
                   + QString::number(offset);
        slot.explores = segment;
        slot.taskGroup = family == AiExploreFamily::task;
        // Within a live run only the last segment can still receive entries, so the earlier ones
        // are shown as finished.
        slot.live = runLive && s == segments.size() - 1;
        // The expansion state is looked up by slot key and message id, so without a message id the
        // height is estimated as collapsed.
        const bool expanded = !messageId.trimmed().isEmpty()
                              && AiWorkLogExpansionStore::instance().isExpanded(
                                  AiWorkLogExpansionStore::blockKey(slot.key, messageId));
        slot.extent = AiExploreGroupWidget::estimatedExtent(int(segment.size()), expanded);
        made.append(slot);
        offset += segment.size();
    }
    return made;
}

QList<AiFeedSlot> AiActivityFeedWidget::_slotsFor(const AiActivityItemList &items,
                                                 const QHash<QString, QString> &fileLabels, bool streaming,
                                                 bool thinkingOpen, const QString &messageId)
{
    QList<AiFeedSlot> made;
    const auto isExplore = [](const AiActivityItemPtr &item) { return item && item->explore().has_value(); };
    for (qsizetype i = 0; i < items.size();) {
        const AiActivityItemPtr &item = items.at(i);
        if (!item) {
            ++i;
            continue;
        }
        if (isExplore(item)) {
            const qsizetype start = i;
            QList<AiExploreActivity> explores;
            // Takes the whole run and leaves i on the first item after it, which is why the branch
            // continues without advancing i again.
            while (i < items.size() && isExplore(items.at(i)))
                explores.append(*items.at(i++)->explore());
            const qsizetype end = i - 1;
            // item still refers to the first item of the run here. Start position and first sealId
            // do not change when the run grows at its end, so a streaming group keeps its key.
            const QString runKey =
                QStringLiteral("explore-group:") + QString::number(start) + QLatin1Char(':') + item->sealId();
            made.append(_exploreSlots(runKey, _isExploreGroupStreaming(items, end, streaming, thinkingOpen), explores,
                                       messageId));
            continue;
        }
        AiFeedSlot slot;
        // The position keeps keys distinct even if two items have the same sealId; in return, an
        // item that moves gets a new key.
        slot.key = item->sealId() + QLatin1Char('#') + QString::number(i);
        slot.extent = AiFeedSlot::_tileExtent(*item);
        slot.item = item;
        if (item->fileDiff()) {
            const auto label = fileLabels.constFind(item->fileDiff()->pathHint);
            if (label != fileLabels.constEnd())
                slot.fileLabel = *label;
        }
        made.append(slot);
        ++i;
    }
    return made;
}

QWidget *AiActivityFeedWidget::_buildSlot(QWidget *parent, int index) const
{
    const AiFeedSlot &slot = m_slots.at(index);
    QWidget *view = nullptr;
    // The choice between host and tile has to match the one in _refreshSlot, and both must pass
    // the same values, or a refreshed view would differ from a new one.
    if (slot.isExplore()) {
        view = new AiSealedActivityHostWidget(slot.key, m_inputs.streaming && slot.live,
                                              feedExploreContent(slot, m_inputs.streaming, m_inputs.messageId), parent);
    } else {
        view = new AiActivityTile(slot.item, m_inputs.streaming, m_inputs.messageId, slot.fileLabel, parent);
    }
    view->setObjectName(slot.key);
    return view;
}

// False means that the view is of another kind than the slot needs and was left untouched; true
// means it was updated in place.
bool AiActivityFeedWidget::_refreshSlot(QWidget *view, int index) const
{
    const AiFeedSlot &slot = m_slots.at(index);
    if (!slot.isExplore()) {
        auto *tile = qobject_cast<AiActivityTile *>(view);
        if (!tile)
            return false;
        tile->setItem(slot.item, m_inputs.streaming, m_inputs.messageId, slot.fileLabel);
        return true;
    }
    auto *host = qobject_cast<AiSealedActivityHostWidget *>(view);
    // The second test turns away a tile even if it also passes the cast to the host type.
    if (!host || qobject_cast<AiActivityTile *>(view))
        return false;
    host->refresh(slot.key, m_inputs.streaming && slot.live,
                  feedExploreContent(slot, m_inputs.streaming, m_inputs.messageId));
    return true;
}

} // namespace orvane
