#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QMouseEvent;

namespace orvane {

// Lies over the transcript's rows while it scrolls, so that none of them
// takes hover as content slides under a still pointer. It holds back hover
// only: a click on it goes to the row under the pointer, and its release
// ends the lock (`onClicked` hides the shield), so a click right after a
// wheel step is never lost.
class AiChatHoverShield : public QWidget {
    Q_OBJECT
public:
    AiChatHoverShield(std::function<void()> onClicked, QWidget *parent);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // The shield stays until the release, so the click's grab stays with it
    // and each of its events goes on to the widget the press found.
    void forward(QMouseEvent *event);

    std::function<void()> m_onClicked;
    QPointer<QWidget> m_target;
};

} // namespace orvane
