#pragma once

#include "app/ai/controller/ai_chat_tab_strip_entry.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvane {

class AiChatTab;
class IdeReorderableHorizontalStrip;
class OrvaneScrollController;

// The strip of open chat tabs. The chats are the assistant's; the strip only
// keeps what it needs while the user renames, closes or scrolls: the
// renaming tab, the tabs whose close is under way and its scroll offset.
class AiChatTabStrip : public QWidget {
    Q_OBJECT
public:
    struct Operations {
        std::function<void(const QString &chatId)> select;
        std::function<QCoro::Task<void>(QString chatId)> close;
        std::function<QCoro::Task<void>(QString chatId, QString title)> rename;
        // The tab's old index and its final index in the open-tab list.
        std::function<void(int from, int to)> reorder;
    };

    AiChatTabStrip(const QList<AiChatTabStripEntry> &entries, const std::optional<QString> &selectedChatId,
                   Operations operations, QWidget *parent = nullptr);
    ~AiChatTabStrip() override;

    void setEntries(const QList<AiChatTabStripEntry> &entries, const std::optional<QString> &selectedChatId);

    // What is shown now.
    QList<AiChatTabStripEntry> visibleEntries() const;
    AiChatTab *tabFor(const QString &chatId) const;
    QLabel *emptyLabel() const { return m_emptyLabel; }
    IdeReorderableHorizontalStrip *reorderStrip() const { return m_strip; }
    OrvaneScrollController *scrollController() const { return m_scrollController.get(); }
    std::optional<QString> renamingChatId() const { return m_renamingId; }
    bool isClosing(const QString &chatId) const { return m_closing.contains(chatId); }

private:
    void rebuild();
    void scheduleRebuild();
    AiChatTab *buildTab(int visibleIndex);
    void handleTabTap(const QString &chatId);
    void startRename(const QString &chatId);
    void finishRename();
    void commitRename(const QString &chatId, const QString &text);
    void cancelRename();
    QCoro::Task<void> handleClose(QString chatId);
    void snapAfterClose();
    static void settleStripLayout();
    void scrollSelectedTabIntoView(bool animate);
    void endRenaming();

    QList<AiChatTabStripEntry> m_entries;
    std::optional<QString> m_selectedId;
    Operations m_ops;
    std::optional<QString> m_renamingId;
    QSet<QString> m_closing;
    std::unique_ptr<OrvaneScrollController> m_scrollController;
    QVBoxLayout *m_layout;
    QLabel *m_emptyLabel = nullptr;
    IdeReorderableHorizontalStrip *m_strip = nullptr;
    QList<QPointer<AiChatTab>> m_tabs;
    QList<QString> m_tabIds;
    bool m_rebuildQueued = false;
    // A reveal asked for by new entries waits for their tabs: animated or not.
    std::optional<bool> m_revealPending;
};

} // namespace orvane
