#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvane {

class AiExploreLineWidget;
class AiTapRowWidget;

// A collapsible group of the agent's explore actions with a counted header.
class AiExploreGroupWidget : public QWidget {
    Q_OBJECT
public:
    AiExploreGroupWidget(const QList<AiExploreActivity> &explores, bool live, const QString &messageId,
                         const QString &blockId, QWidget *parent = nullptr);

    // 28 collapsed; 28 + n * 36 + (n - 1) + 2 expanded with n > 0 lines.
    static double estimatedExtent(int lineCount, bool expanded);

    // "Explored 3 files, 2 searches · 4s"; "Exploring ..." while live.
    static QString _headerLabel(const QList<AiExploreActivity> &explores, bool live);

    bool isExpanded() const { return m_expanded; }
    const std::optional<QString> &storeKey() const { return m_storeKey; }
    // None for an empty group, which shows nothing. A Tab stop with the
    // focus ring; Return or Space toggles it as a click does.
    AiTapRowWidget *headerRow() const { return m_header; }
    QString headerText() const;
    bool isHeaderShimmering() const { return m_headerShimmering; }
    // Points down when expanded, right when collapsed.
    QString chevronIconName() const;
    QList<AiExploreLineWidget *> lines() const { return m_lines; }

private:
    void _toggleExpanded();
    void _rebuildLines();

    QList<AiExploreActivity> m_explores;
    bool m_live;
    std::optional<QString> m_storeKey;
    bool m_expanded = false;
    bool m_headerShimmering = false;
    AiTapRowWidget *m_header = nullptr;
    QLabel *m_headerLabel = nullptr;
    QLabel *m_chevron = nullptr;
    QWidget *m_linesBox = nullptr;
    QVBoxLayout *m_linesLayout = nullptr;
    QList<AiExploreLineWidget *> m_lines;
};

} // namespace orvane
