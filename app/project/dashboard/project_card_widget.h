#pragma once

#include "app/core/clock.h"
#include "app/project/project_model.h"
#include "app/ui/orvane_animation_controller.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;

namespace orvane {

class OrvaneInlineRenameField;
class ProjectCardMenuButton;
class ProjectIconWidget;

// What the dashboard gives one card. Absent actions hide their menu entry;
// the card decides nothing about rights.
struct ProjectCardArgs {
    ProjectModel project;
    bool canOpen = false;
    std::optional<QDateTime> lastOpenedAt;
    std::function<void()> onOpen;
    std::function<void(const QString &newName)> onRename;
    std::function<QCoro::Task<void>(bool deleteFirebase, bool deleteLocalFiles,
                                    std::optional<QString> firebaseProjectId)>
        onDelete;
    std::function<void()> onTeamAccess;
    bool offerLocalFilesChoice = false;
    int busyAgentCount = 0;
};

struct ProjectCardMenuEntry {
    QString value;
    QString label;
    bool operator==(const ProjectCardMenuEntry &) const = default;
};

// One project's card on the dashboard: icon, name, type, support tier and a
// relative time, the busy agents, and a menu to open, manage access, rename
// and delete. The dashboard keeps one card per project id and feeds it new
// inputs with setArgs, so hover and an inline rename survive list changes.
class ProjectCardWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconSize = 64;

    explicit ProjectCardWidget(ProjectCardArgs args, QWidget *parent = nullptr);
    ~ProjectCardWidget() override;

    void setArgs(ProjectCardArgs args);
    const ProjectCardArgs &args() const { return m_args; }
    QString projectId() const { return m_args.project.uid; }

    // "just now", "5m ago", "3h ago", "6d ago", "4w ago", else "MMM d".
    static QString relativeTimeText(const QDateTime &moment, const QDateTime &now);
    static QString busyAgentsText(int count);
    QList<ProjectCardMenuEntry> menuEntries() const;

    bool isCardHovered() const { return m_isCardHovered; }
    bool isMenuButtonHovered() const { return m_isMenuButtonHovered; }
    bool isRenaming() const { return m_isRenaming; }
    bool isContextMenuOpen() const { return m_isContextMenuOpen; }

    void _setCardHovered(bool hovered);
    void _setMenuButtonHovered(bool hovered);

    // The menu under the menu button, or at a point of the card.
    QCoro::Task<void> openMenuUnderButton();
    QCoro::Task<void> openMenuAt(QPoint cardPos);
    void startRename();
    QCoro::Task<void> confirmDelete();

    QLabel *nameLabel() const { return m_name; }
    QLabel *typeBadge() const { return m_typeBadge; }
    QLabel *premiumBadge() const { return m_premiumBadge; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *busyBadge() const { return m_busyBadge; }
    QWidget *presenceDot() const { return m_presenceDot; }
    QWidget *menuButton() const;
    ProjectIconWidget *iconWidget() const { return m_icon; }
    OrvaneInlineRenameField *renameField() const;
    // Re-reads the clock for the relative time.
    void refreshTime();
    QSize sizeHint() const override { return QSize(240, 292); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QCoro::Task<void> _showMenu(QPoint windowPos);
    void apply();
    void layoutChildren();
    void finishRename(const std::optional<QString> &text);
    QRectF previewRect() const;
    // 0 at rest, 1 fully hovered, eased.
    double hoverAmount() const;

    ProjectCardArgs m_args;
    bool m_isCardHovered = false;
    bool m_isMenuButtonHovered = false;
    bool m_isRenaming = false;
    bool m_isContextMenuOpen = false;
    bool m_pressed = false;
    OrvaneAnimationController m_hover{this, 200};
    // A click on the name waits for a possible double click (rename).
    TimerHandle m_pendingOpen;
    ProjectIconWidget *m_icon;
    ProjectCardMenuButton *m_menuButton;
    QWidget *m_presenceDot = nullptr;
    QLabel *m_busyBadge;
    QLabel *m_name;
    QLabel *m_typeBadge;
    QLabel *m_premiumBadge;
    QLabel *m_time;
    QPointer<OrvaneInlineRenameField> m_renameField;
};

} // namespace orvane
