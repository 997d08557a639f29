#pragma once

#include "app/ai/composer_bar/ai_composer_slash_menu_lookups.h"
#include "app/ai/model/ai_composer_chip.h"
#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/core/clock.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

class OrvanePopupPanel;

// The list of what an "@" or "/" token can stand for, in titled sections by
// category. It never edits the prompt: the composer bar owns the highlight,
// the keys and what a pick does; the menu draws the rows, clamps a highlight
// that lies outside the list and reports the rows it shows, in row order.
// With lookups it also finds the projects an "@" token may name and their
// files, and keeps which of them are pinned and expanded.
class AiComposerSlashMenuWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 42;
    static constexpr int headerHeight = 28;
    static constexpr int minListHeight = 120;
    static constexpr int maxListHeight = 320;

    struct Callbacks {
        std::function<void(const AiComposerSlashItem &item)> onSelect;
        std::function<void(int index)> onSelectedIndexChanged;
        std::function<void(const QList<AiComposerSlashItem> &items)> onItemsChanged;
        // The items for the trigger over the menu's current state (mention
        // projects, their paths, the expanded set), used after the menu's own
        // lookups or toggles changed that state.
        std::function<QList<AiComposerSlashItem>(const AiComposerSlashTrigger &trigger)> buildItems;
    };

    explicit AiComposerSlashMenuWidget(Callbacks callbacks, QWidget *parent = nullptr);
    ~AiComposerSlashMenuWidget() override;

    // Without lookups the menu loads nothing and only shows what it is handed.
    void setLookups(AiComposerSlashMenuLookups lookups);
    // The bar's inputs on every redraw; `items` is the catalogue's list. The
    // first inputs after `dismiss` start a fresh appearance.
    void setInputs(const AiComposerSlashTrigger &trigger, int selectedIndex, const QList<AiComposerSlashItem> &items);
    // Hides the menu and forgets its state; lookups still running are dropped.
    void dismiss();

    const QList<AiComposerSlashProject> &mentionProjects() const { return m_mentionProjects; }
    const QMap<QString, QStringList> &otherProjectPaths() const { return m_otherProjectPaths; }
    const QStringList &expandedOtherProjectIds() const { return m_expandedOtherProjectIds; }
    bool isLoadingMentionProjects() const { return m_loadingMentionProjects; }
    bool isLoadingOtherProjectPaths() const { return m_loadingOtherProjectPaths; }
    bool isLoadingProjectPaths() const { return m_loadingProjectPaths; }

    // The rows in the order they are drawn: grouped by category in order of
    // first appearance, the catalogue's order kept inside each group.
    static QList<AiComposerSlashItem> rowOrder(const QList<AiComposerSlashItem> &items);
    // The list's natural height before clamping to 120..320.
    static int contentHeight(const QList<AiComposerSlashItem> &rows);
    static QString sectionTitle(AiComposerSlashCategory category);

    const QList<AiComposerSlashItem> &rows() const { return m_rows; }
    int highlightedIndex() const { return m_highlighted; }
    // The list's height as shown, and whether its scroll bar shows for good.
    int listHeight() const;
    bool scrollBarAlwaysShown() const;
    QStringList sectionTitles() const;
    QString emptyText() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    // The top of each row inside the scrolled content.
    const QList<int> &rowOffsets() const { return m_rowOffsets; }
    // Clicks the row at a position, as a tap on it would.
    void tapRow(int index);
    // The header texts with their trailing text ("Other projects …").
    QStringList sectionHeaderTexts() const;
    // The scroll position the list is moving to (or stands at).
    int scrollTarget() const { return m_scrollTarget; }

private:
    void rebuild();
    void scrollToHighlighted();
    void animateScrollTo(int target);
    void applyState();
    void notifyItemsChangedIfNeeded();
    void seedExpandedFromPinned();
    void syncExpandedFromQuery(const QString &query);
    void toggleOtherProjectExpanded(const QString &projectId);
    void togglePinned(const QString &projectId);
    void refreshMentionProjects();
    void loadOtherProjectPaths();
    void loadProjectPathsOnce();
    static QCoro::Task<void> runProjectPathsLookup(QPointer<AiComposerSlashMenuWidget> self, int appearance,
                                                   AiComposerSlashMenuLookups lookups);
    QStringList pinnedIds() const;
    std::optional<QString> openProjectId() const;
    static QCoro::Task<void> runMentionLookup(QPointer<AiComposerSlashMenuWidget> self, int generation, QString userId,
                                              std::optional<QString> openId, QStringList pinned, QString prefix,
                                              AiComposerSlashMenuLookups lookups);
    static QCoro::Task<void> runOtherPathsLookup(QPointer<AiComposerSlashMenuWidget> self, int generation,
                                                 QString userId, std::optional<QString> openId,
                                                 QList<AiComposerSlashProject> others,
                                                 AiComposerSlashMenuLookups lookups);

    Callbacks m_callbacks;
    std::optional<AiComposerSlashTrigger> m_trigger;
    QList<AiComposerSlashItem> m_rows;
    QList<AiComposerSlashItem> m_lastNotified;
    bool m_notifiedOnce = false;
    bool m_reportQueued = false;
    int m_selectedIndex = 0;
    int m_highlighted = 0;
    int m_reportedClamp = -1;
    AiComposerSlashMenuLookups m_lookups;
    bool m_hasLookups = false;
    // Raised for every new query and on dismissal; a lookup that finds it
    // changed has been overtaken and drops its result.
    int m_lookupGeneration = 0;
    int m_appearance = 0;
    QList<AiComposerSlashProject> m_mentionProjects;
    QMap<QString, QStringList> m_otherProjectPaths;
    QStringList m_expandedOtherProjectIds;
    bool m_loadingMentionProjects = false;
    bool m_loadingOtherProjectPaths = false;
    bool m_loadingProjectPaths = false;
    // The open project is listed at most once per appearance, whatever the
    // answer: its arrival rebuilds the list, which must not ask again.
    bool m_projectPathsAsked = false;
    QStringList m_headerTexts;
    TimerHandle m_scrollAnimation;
    int m_scrollTarget = 0;
    QList<int> m_rowOffsets;
    QList<QWidget *> m_rowWidgets;
    QStringList m_sectionTitles;
    OrvanePopupPanel *m_panel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace orvane
