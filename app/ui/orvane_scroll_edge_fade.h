#pragma once

#include <QGradientStops>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QGraphicsEffect;

namespace orvane {

class OrvaneScrollController;
class OrvaneScrollPosition;

// Fades a scrollable out at an edge beyond which more content lies. Wraps the
// scrollable without changing its layout; only its painting is masked. The
// fades follow the controller's metrics with 0.5 px margins.
class OrvaneScrollEdgeFade : public QWidget {
    Q_OBJECT
public:
    OrvaneScrollEdgeFade(QWidget *child, OrvaneScrollController *controller, double fadeExtent = 36.0,
                         Qt::Orientation axis = Qt::Vertical, const QVariant &contentKey = QVariant(),
                         QWidget *parent = nullptr);
    // The child (often the scrollable the controller drives) is destroyed
    // after this object's own part: it must no longer reach the fade.
    ~OrvaneScrollEdgeFade() override;

    QWidget *child() const { return m_child; }
    bool showStartFade() const { return m_showStartFade; }
    bool showEndFade() const { return m_showEndFade; }
    double fadeExtent() const { return m_fadeExtent; }
    Qt::Orientation axis() const { return m_axis; }

    void setController(OrvaneScrollController *controller);
    // New content: both fades reset, and a position beyond the new end is
    // pulled back into range.
    void setContentKey(const QVariant &key);
    void setAxis(Qt::Orientation axis);

    // Mask stops along the axis for a viewport of `length`: empty when no fade
    // shows (the child is drawn unchanged).
    static QGradientStops gradientStops(bool showStart, bool showEnd, double length, double fadeExtent);

    // Sets the fades from one position's metrics (other axes are ignored).
    void applyMetrics(const OrvaneScrollPosition &position);

Q_SIGNALS:
    void fadesChanged();

private:
    void syncFromController(bool clampToExtent = false);
    void scheduleBootstrap(int attempt = 0, bool clampToExtent = false);
    void commitFadeRebuild();

    QPointer<QWidget> m_child;
    QPointer<OrvaneScrollController> m_controller;
    double m_fadeExtent;
    Qt::Orientation m_axis;
    QVariant m_contentKey;
    bool m_showStartFade = false;
    bool m_showEndFade = false;
    QGraphicsEffect *m_effect = nullptr;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace orvane
