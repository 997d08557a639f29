#pragma once

#include "app/ai/model/ai_composer_chip.h"
#include "app/ai/model/ai_composer_mention_formatter.h"

#include <QList>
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
    };

    explicit AiComposerSlashMenuWidget(Callbacks callbacks, QWidget *parent = nullptr);
    ~AiComposerSlashMenuWidget() override;

    // The bar's inputs on every redraw; `items` is the catalogue's list.
    void setInputs(const AiComposerSlashTrigger &trigger, int selectedIndex, const QList<AiComposerSlashItem> &items);
    // While lookups run an empty list says so instead of "No matches".
    void setLoading(bool loading);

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

private:
    void rebuild();
    void scrollToHighlighted();

    Callbacks m_callbacks;
    std::optional<AiComposerSlashTrigger> m_trigger;
    QList<AiComposerSlashItem> m_rows;
    QList<AiComposerSlashItem> m_lastNotified;
    bool m_notifiedOnce = false;
    int m_selectedIndex = 0;
    int m_highlighted = 0;
    int m_reportedClamp = -1;
    bool m_loading = false;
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
