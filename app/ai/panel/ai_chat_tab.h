#pragma once

#include "app/ui/orvane_animated_color.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace orvane {

class AiChatSessionStatusIcon;
class IdePanelHeaderIconButton;
class OrvaneInlineRenameField;

// One tab of the chat strip: done mark, title (or the rename field while it
// is renamed) and close button. It only shows its inputs and reports taps;
// the strip decides what they do.
class AiChatTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int tabHeight = 36;
    static constexpr int titleMaxWidth = 120;
    static constexpr qint64 fillMs = 200;

    struct Inputs {
        QString title;
        // What the rename field starts with.
        QString renameText;
        bool selected = false;
        bool busy = false;
        bool done = false;
        bool failed = false;
    };
    struct Callbacks {
        std::function<void()> tap;
        std::function<void()> doubleTap;
        std::function<void()> close;
        std::function<void(const QString &)> renameCommit;
        std::function<void()> renameCancel;
    };

    AiChatTab(const Inputs &inputs, Callbacks callbacks, QWidget *parent = nullptr);

    const Inputs &inputs() const { return m_inputs; }
    void setRenaming(bool renaming);
    bool isRenaming() const { return m_renameField != nullptr; }
    OrvaneInlineRenameField *renameField() const { return m_renameField; }
    // The title as shown (elided), empty while renaming.
    QString shownTitle() const;
    bool isTitleShimmering() const;
    IdePanelHeaderIconButton *closeButton() const { return m_close; }
    AiChatSessionStatusIcon *statusIcon() const { return m_status; }
    bool isHovered() const { return m_hovered; }
    QColor fillTarget() const { return QColor::fromRgba(m_fill.target()); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void buildTitle();
    void updateFill(bool animate);

    Inputs m_inputs;
    Callbacks m_callbacks;
    QHBoxLayout *m_layout;
    AiChatSessionStatusIcon *m_status = nullptr;
    QWidget *m_title = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPointer<OrvaneInlineRenameField> m_renameField;
    IdePanelHeaderIconButton *m_close = nullptr;
    QWidget *m_closeGap = nullptr;
    OrvaneAnimatedColor m_fill;
    bool m_hovered = false;
    // The release that ends a double click is no tap of its own.
    bool m_swallowRelease = false;
};

} // namespace orvane
