#pragma once

#include "app/core/clock.h"
#include "app/remote/chat_session_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace orvane {

class IdePanelHeaderIconButton;
class OrvaneInlineRenameField;

// One chat of the history popup: done mark, pin mark, title (its tooltip the
// time of the last message) and the pin, favourite, rename and delete icons.
class AiConversationHistoryRowWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int actionSlotWidth = 104;
    // How long a click waits for the second click of a double click.
    static constexpr qint64 doubleClickWaitMs = 300;

    struct Inputs {
        ChatSessionModel chat;
        bool selected = false;
        bool busy = false;
        bool done = false;
    };
    struct Actions {
        std::function<void()> select;
        std::function<void()> togglePin;
        std::function<void()> toggleFavorite;
        std::function<void(const QString &title)> rename;
        std::function<void()> remove;
    };

    AiConversationHistoryRowWidget(const Inputs &inputs, Actions actions, QWidget *parent = nullptr);

    const Inputs &inputs() const { return m_inputs; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QString shownTitle() const;
    QString timeLabel() const { return m_timeLabel; }
    bool isRenaming() const { return m_renameField != nullptr; }
    OrvaneInlineRenameField *renameField() const { return m_renameField; }
    // Pin, favourite, rename, delete; hidden while renaming.
    QList<IdePanelHeaderIconButton *> actionIcons() const { return m_icons; }
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

    void startRename();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void _commitRename(const QString &text);
    void _cancelRename();
    void endRename();
    void updateTitleLook();
    void _elideTitle();
    IdePanelHeaderIconButton *actionIcon(const QString &tooltip, const QString &icon, bool active, bool destructive,
                                         std::function<void()> action);

    Inputs m_inputs;
    Actions m_actions;
    QHBoxLayout *m_layout;
    QWidget *m_title = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_actionSlot = nullptr;
    QList<IdePanelHeaderIconButton *> m_icons;
    QPointer<OrvaneInlineRenameField> m_renameField;
    QString m_timeLabel;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_swallowRelease = false;
    // A click selects once no second click of a double click can follow.
    TimerHandle m_pendingSelect;
};

} // namespace orvane
