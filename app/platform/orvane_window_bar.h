#pragma once

#include "app/core/change_notifier.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace orvane {

// Which toolbar bands are registered. While one is, the default title bar
// stays hidden. Listeners are never notified in the middle of a frame.
class OrvaneWindowBarController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    void retain(const QObject *host);
    void release(const QObject *host);
    bool hasToolbar() const { return !m_hosts.isEmpty(); }
    bool isDisposed() const { return m_disposed; }
    void dispose();

private:
    void notifyNowOrAfterFrame();
    void notifyAfterFrame();

    QList<const QObject *> m_hosts;
    bool m_disposed = false;
};

// Carries one controller to every widget below it.
class OrvaneWindowBarScope : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneWindowBarScope(OrvaneWindowBarController *controller, QWidget *parent = nullptr);

    OrvaneWindowBarController *controller() const { return m_controller; }
    // Hosts below are told only when the instance changes.
    void setController(OrvaneWindowBarController *controller);

    static OrvaneWindowBarController *maybeOf(const QWidget *context);

private:
    QPointer<OrvaneWindowBarController> m_controller;
};

// Marks content that sits inside a toolbar band.
class OrvaneWindowBarStyle : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneWindowBarStyle(QWidget *child, QWidget *parent = nullptr);

    static bool isActive(const QWidget *context);
};

// Registers the band it wraps with the nearest scope's controller, from the
// frame after it is placed until it is destroyed or moves to another scope.
class OrvaneWindowBarHost : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneWindowBarHost(QWidget *child, QWidget *parent = nullptr);
    ~OrvaneWindowBarHost() override;

    OrvaneWindowBarController *heldController() const { return m_controller; }
    // Looks the controller up again (placement changed or scope replaced).
    void dependenciesChanged();

protected:
    bool event(QEvent *event) override;

private:
    void scheduleRegistration();

    QPointer<OrvaneWindowBarController> m_controller;
    bool m_registrationPending = false;
};

} // namespace orvane
