#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

class QMouseEvent;
class QWidget;

namespace orvane {

// Ends a reorder drag whose button release never reached the strip: it
// watches the pointer that started the drag and, when that pointer moves
// without its button or hovers after the button was seen, sends the missing
// release itself. On Linux Qt's implicit mouse grab already delivers the
// release, so there is no native channel; the watch stays as the fallback.
class IdeReorderDragReleaseHelper : public QObject {
    Q_OBJECT
public:
    static IdeReorderDragReleaseHelper &instance();

    // A pointer went down inside a strip.
    void arm(const QMouseEvent *event, QWidget *target);
    void noteMove(const QMouseEvent *event);
    void begin();
    void end();

    bool isWatching() const { return m_watching; }
    bool hasArmedPointer() const { return m_armed; }
    QPointF lastPosition() const { return m_lastGlobal; }
    int generation() const { return m_generation; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    IdeReorderDragReleaseHelper() = default;
    void queueRelease();
    void dispatchRelease(int generation);

    bool m_armed = false;
    bool m_watching = false;
    bool m_buttonSeenPressed = false;
    bool m_releasePending = false;
    bool m_routeInstalled = false;
    int m_generation = 0;
    QPointF m_lastGlobal;
    QPointer<QWidget> m_target;
};

} // namespace orvane
