/*
 * Shows the given chats as tabs and passes what the user does with them to the operations.
 * setEntries() stores new entries and queues a rebuild, which fills the id and tab lists and has
 * the reorderable strip fetch each tab through buildTab(). Tab callbacks carry the chat id, not an
 * index, so they stay right when the order changes. A closing chat is left out of the visible
 * entries while its close operation runs. Scrolling waits until after the frame, when the tabs
 * have their sizes.
 */
#include "app/ai/panel/ai_chat_tab_strip.h"

#include "app/ai/panel/ai_chat_tab.h"
#include "app/ai/panel/ai_chat_tab_strip_rules.h"
#include "app/core/after_frame.h"
#include "app/core/spawn.h"
#include "app/ui/ide_reorderable_horizontal_strip.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_inline_rename_field.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scroll_position.h"
#include "app/ui/theme_values.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace orvane {

AiChatTabStrip::AiChatTabStrip(const QList<AiChatTabStripEntry> &entries,
                               const std::optional<QString> &selectedChatId, Operations operations, QWidget *parent)
    : QWidget(parent), m_entries(entries), m_selectedId(selectedChatId), m_ops(std::move(operations)),
      m_scrollController(std::make_unique<OrvaneScrollController>(0.0, true, QStringLiteral("AiChatTabStrip")))
{
    setObjectName(QStringLiteral("AiChatTabStrip"));
    setFixedHeight(AiChatTab::tabHeight);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    scrollSelectedTabIntoView(false);
}

AiChatTabStrip::~AiChatTabStrip()
{
    // The strip's scrollable listens to the controller: it goes first.
    delete m_strip;
    m_strip = nullptr;
}

QList<AiChatTabStripEntry> AiChatTabStrip::visibleEntries() const
{
    QList<AiChatTabStripEntry> visible;
    for (const AiChatTabStripEntry &entry : m_entries) {
        if (!m_closing.contains(entry.id))
            visible.append(entry);
    }
    return visible;
}

// m_tabIds and m_tabs run in parallel. The result can be null for a known id too: its slot is
// empty until buildTab() fills it and again once the tab is destroyed.
AiChatTab *AiChatTabStrip::tabFor(const QString &chatId) const
{
    const qsizetype index = m_tabIds.indexOf(chatId);
    return index < 0 ? nullptr : m_tabs.at(index).data();
}

void AiChatTabStrip::setEntries(const QList<AiChatTabStripEntry> &entries,
                                const std::optional<QString> &selectedChatId)
{
    QSet<QString> ids;
    for (const AiChatTabStripEntry &entry : entries)
        ids.insert(entry.id);
    // Ids that are gone from the new entries are forgotten, so a chat that comes back later under
    // the same id is not kept hidden.
    for (auto it = m_closing.begin(); it != m_closing.end();) {
        if (!ids.contains(*it))
            it = m_closing.erase(it);
        else
            ++it;
    }
    if (m_renamingId && !ids.contains(*m_renamingId))
        m_renamingId.reset();
    // Compares the old selection and count with the new ones, so it must run before the members
    // are overwritten below.
    const AiChatTabStripRules::Reveal reveal = AiChatTabStripRules::revealForNewEntries(
        m_selectedId, selectedChatId, int(m_entries.size()), int(entries.size()));
    m_entries = entries;
    m_selectedId = selectedChatId;
    // An update that asks for no reveal leaves an earlier, still pending one in place.
    if (reveal.reveal)
        m_revealPending = reveal.animated;
    scheduleRebuild();
}

// Tabs report taps from inside their own event handlers: the strip builds
// them again only once those handlers have returned.
void AiChatTabStrip::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        // rebuild() clears the flag, so several updates before the event loop runs again cost one
        // rebuild. With the strip as context object, Qt drops the call if the strip is destroyed
        // first.
        if (m_rebuildQueued)
            rebuild();
    }, Qt::QueuedConnection);
}

void AiChatTabStrip::rebuild()
{
    m_rebuildQueued = false;
    const QList<AiChatTabStripEntry> visible = visibleEntries();
    QList<QString> ids;
    for (const AiChatTabStripEntry &entry : visible)
        ids.append(entry.id);
    // A rename in progress keeps what was typed.
    std::optional<QString> typed;
    // Must come before the lists are cleared, because tabFor() looks the tab up in them.
    if (m_renamingId) {
        if (AiChatTab *tab = tabFor(*m_renamingId); tab && tab->renameField())
            typed = tab->renameField()->controller()->text();
    }
    m_tabs.clear();
    m_tabIds.clear();
    if (visible.isEmpty()) {
        if (m_strip) {
            m_strip->hide();
            m_strip->deleteLater();
            m_strip = nullptr;
        }
        if (!m_emptyLabel) {
            m_emptyLabel = new QLabel(QStringLiteral("No open conversations"), this);
            m_emptyLabel->setTextFormat(Qt::PlainText);
            m_emptyLabel->setFont(orvaneFont(12));
            QPalette pal = m_emptyLabel->palette();
            pal.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
            m_emptyLabel->setPalette(pal);
            m_layout->addWidget(m_emptyLabel);
        }
        m_emptyLabel->show();
        // A pending reveal is not consumed here; it waits for a rebuild that has tabs.
        return;
    }
    if (m_emptyLabel)
        m_emptyLabel->hide();
    // The ids and empty slots must be there before setItemCount(): the strip's callbacks read
    // m_tabIds, and buildTab() writes to m_tabs by index.
    m_tabIds = ids;
    for (int i = 0; i < ids.size(); ++i)
        m_tabs.append(QPointer<AiChatTab>());
    if (!m_strip) {
        m_strip = new IdeReorderableHorizontalStrip(
            0, [this](int index) { return QVariant(index < m_tabIds.size() ? m_tabIds.at(index) : QString()); },
            [this](QWidget *, int index) -> QWidget * { return buildTab(index); },
            [this](int from, int insertion) {
                const auto reorder = m_ops.reorder;
                if (reorder)
                    reorder(from, AiChatTabStripRules::finalReorderIndex(from, insertion));
            },
            m_scrollController.get(), 4.0, std::nullopt, this);
        m_layout->addWidget(m_strip);
    }
    m_strip->show();
    m_strip->setItemCount(int(ids.size()));
    // buildTab() opens the new rename field with the stored title, so the unfinished text is put
    // back over it.
    if (typed) {
        if (AiChatTab *tab = tabFor(*m_renamingId); tab && tab->renameField())
            tab->renameField()->controller()->setText(*typed);
    }
    if (const std::optional<bool> animate = std::exchange(m_revealPending, std::nullopt))
        scrollSelectedTabIntoView(*animate);
}

AiChatTab *AiChatTabStrip::buildTab(int index)
{
    const QList<AiChatTabStripEntry> visible = visibleEntries();
    if (index < 0 || index >= visible.size())
        return nullptr;
    const AiChatTabStripEntry &entry = visible.at(index);
    // A copy, because the callbacks below outlive the local list that `entry` refers to.
    const QString id = entry.id;
    AiChatTab::Inputs inputs;
    inputs.title = entry.title;
    inputs.renameText = entry.storedTitle;
    inputs.selected = m_selectedId == id;
    inputs.busy = entry.isBusy;
    inputs.done = entry.showDone;
    inputs.failed = entry.showFailed;
    AiChatTab::Callbacks callbacks;
    callbacks.tap = [this, id] { handleTabTap(id); };
    callbacks.doubleTap = [this, id] { startRename(id); };
    callbacks.close = [this, id] { spawn(handleClose(id), QStringLiteral("AiChatTabStrip._handleClose")); };
    callbacks.renameCommit = [this, id](const QString &text) { commitRename(id, text); };
    callbacks.renameCancel = [this] { cancelRename(); };
    auto *tab = new AiChatTab(inputs, std::move(callbacks));
    m_tabs[index] = tab;
    if (m_renamingId == id)
        tab->setRenaming(true);
    return tab;
}

void AiChatTabStrip::handleTabTap(const QString &chatId)
{
    // Goes first, so that tapping another tab commits the open rename before the selection
    // changes.
    if (m_renamingId)
        finishRename();
    const auto select = m_ops.select;
    if (select)
        select(chatId);
}

void AiChatTabStrip::startRename(const QString &chatId)
{
    const auto select = m_ops.select;
    if (select)
        select(chatId);
    // Set before the queued rebuild can run, so if selecting brings new entries, buildTab() opens
    // the field again on the new tab.
    m_renamingId = chatId;
    if (AiChatTab *tab = tabFor(chatId))
        tab->setRenaming(true);
}

void AiChatTabStrip::finishRename()
{
    if (!m_renamingId)
        return;
    // With a field open its commit is asked for, so the typed text is kept; without one there is
    // no text to pass on and the state is just reset.
    AiChatTab *tab = tabFor(*m_renamingId);
    if (tab && tab->renameField())
        tab->renameField()->commit();
    else
        endRenaming();
}

void AiChatTabStrip::endRenaming()
{
    const std::optional<QString> renaming = m_renamingId;
    // Cleared before the field is closed, so if closing makes it report once more, commitRename()
    // stops at its first check.
    m_renamingId.reset();
    if (!renaming)
        return;
    if (AiChatTab *tab = tabFor(*renaming))
        tab->setRenaming(false);
}

void AiChatTabStrip::commitRename(const QString &chatId, const QString &text)
{
    if (!m_renamingId)
        return;
    endRenaming();
    QString storedTitle;
    for (const AiChatTabStripEntry &entry : std::as_const(m_entries)) {
        if (entry.id == chatId)
            storedTitle = entry.storedTitle;
    }
    // No value means there is nothing to pass on, and the rename operation is not called.
    const std::optional<QString> title = AiChatTabStripRules::renameToPass(storedTitle, text);
    const auto rename = m_ops.rename;
    if (title && rename)
        spawn(rename(chatId, *title), QStringLiteral("AiChatTabStrip._commitRename"));
}

void AiChatTabStrip::cancelRename() { endRenaming(); }

// The id is taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<void> AiChatTabStrip::handleClose(QString chatId)
{
    if (m_closing.contains(chatId))
        co_return;
    m_closing.insert(chatId);
    if (m_renamingId == chatId)
        m_renamingId.reset();
    // Hidden at once; the strip is built again once the tab's handler is done.
    if (AiChatTab *tab = tabFor(chatId); tab && tab->parentWidget())
        tab->parentWidget()->hide();
    scheduleRebuild();
    const QPointer<AiChatTabStrip> self(this);
    afterFrame(this, [self] {
        if (self)
            self->snapAfterClose();
    });
    // The copy lives in the coroutine's frame, so the function and its captures last through the
    // wait even if the strip is destroyed.
    const auto close = m_ops.close;
    if (close) {
        QCoro::Task<void> closing = close(chatId);
        co_await std::move(closing);
    }
    // The strip may have been destroyed during the wait; no member may be touched before this
    // check.
    if (!self)
        co_return;
    // False when setEntries() has already dropped the id. Otherwise, if the chat is still among
    // the entries, the rebuild brings its tab back.
    if (m_closing.remove(chatId))
        scheduleRebuild();
}

// Boxes and extents are read after the frame; tabs built in this frame may
// still wait for their layout pass.
void AiChatTabStrip::settleStripLayout()
{
    // The null receiver delivers the pending layout requests of all widgets, not just those of the
    // strip.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void AiChatTabStrip::snapAfterClose()
{
    settleStripLayout();
    OrvaneScrollPosition *position = OrvaneScrollControllerX::laidOutPositionOrNull(m_scrollController.get());
    if (!isVisible() || !position)
        return;
    // Fewer tabs can shrink the scroll range below the current offset, so the offset is checked
    // against the new maximum.
    const std::optional<double> snapped =
        AiChatTabStripRules::snappedOffset(*position->pixels(), *position->maxScrollExtent());
    if (snapped)
        position->jumpTo(*snapped);
}

void AiChatTabStrip::scrollSelectedTabIntoView(bool animate)
{
    if (!m_selectedId)
        return;
    const QPointer<AiChatTabStrip> self(this);
    afterFrame(this, [self, animate] {
        if (!self || !self->isVisible() || !self->m_selectedId)
            return;
        settleStripLayout();
        OrvaneScrollPosition *position =
            OrvaneScrollControllerX::laidOutPositionOrNull(self->m_scrollController.get());
        if (position && AiChatTabStripRules::allTabsFit(*position->maxScrollExtent())) {
            if (const std::optional<double> start =
                    AiChatTabStripRules::offsetWhenAllFit(*position->pixels(), *position->maxScrollExtent()))
                position->jumpTo(*start);
            return;
        }
        AiChatTab *tab = self->tabFor(*self->m_selectedId);
        // Both boxes are in global coordinates so that their edges can be compared; a hidden or
        // absent widget leaves its box empty.
        std::optional<QRectF> tabBox;
        std::optional<QRectF> viewportBox;
        if (tab && tab->isVisible())
            tabBox = QRectF(QRectF(tab->mapToGlobal(QPoint(0, 0)), QSizeF(tab->size())));
        if (self->m_strip && self->m_strip->isVisible())
            viewportBox = QRectF(QRectF(self->m_strip->mapToGlobal(QPoint(0, 0)), QSizeF(self->m_strip->size())));
        if (!AiChatTabStripRules::tabNeedsScrollToReveal(tabBox, viewportBox) || !position || !tabBox ||
            !viewportBox)
            return;
        // Lines up the right edges of tab and viewport, in either direction. At offset 100, a tab
        // ending at 640 in a viewport ending at 500 gives 240; at offset 600, one ending at 300
        // gives 400.
        const double target = position->clampToRange(*position->pixels() + tabBox->right() - viewportBox->right());
        if (animate)
            position->animateTo(target, AiChatTabStripRules::revealAnimationMs);
        else
            position->jumpTo(target);
    });
}

} // namespace orvane
