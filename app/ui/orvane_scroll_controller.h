#pragma once

#include "app/ui/orvane_scroll_physics.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace orvane {

class OrvaneScrollPosition;

// Hands out the positions of the scrollables it is attached to and relays
// their changes: changed() when pixels move, metricsChanged() when extents or
// the viewport change.
class OrvaneScrollController : public QObject {
    Q_OBJECT
public:
    explicit OrvaneScrollController(double initialScrollOffset = 0.0, bool keepScrollOffset = true,
                                    const QString &debugLabel = QString(), QObject *parent = nullptr);

    double initialScrollOffset() const { return m_initialScrollOffset; }
    bool keepScrollOffset() const { return m_keepScrollOffset; }
    QString debugLabel() const { return m_debugLabel; }

    // The position a scrollable uses with this controller; the caller owns it
    // (as a child of `owner`).
    virtual OrvaneScrollPosition *createScrollPosition(std::shared_ptr<const OrvaneScrollPhysics> physics,
                                                       Qt::Orientation axis, QObject *owner);
    void attach(OrvaneScrollPosition *position);
    void detach(OrvaneScrollPosition *position);
    QList<OrvaneScrollPosition *> positions() const;
    bool hasClients() const { return !positions().isEmpty(); }

    // Moves every attached position (a smooth position ends its wheel run).
    void jumpTo(double value);

Q_SIGNALS:
    void changed();
    void metricsChanged();

private:
    double m_initialScrollOffset;
    bool m_keepScrollOffset;
    QString m_debugLabel;
    QList<QPointer<OrvaneScrollPosition>> m_positions;
};

// A controller whose scrollables get the smooth wheel position.
class OrvaneSmoothScrollController : public OrvaneScrollController {
    Q_OBJECT
public:
    using OrvaneScrollController::OrvaneScrollController;
    OrvaneScrollPosition *createScrollPosition(std::shared_ptr<const OrvaneScrollPhysics> physics,
                                               Qt::Orientation axis, QObject *owner) override;
};

// Safe getters on any controller.
class OrvaneScrollControllerX {
public:
    // The attached position when exactly one is attached.
    static OrvaneScrollPosition *singlePositionOrNull(const OrvaneScrollController *controller);
    // That position when its pixels and both extents are known.
    static OrvaneScrollPosition *laidOutPositionOrNull(const OrvaneScrollController *controller);
};

} // namespace orvane
