#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace orvane {

class OrvaneModalRoute;

// Every open modal route (dialogs and anchored popups), in the order they
// were opened. The navigator counts modals by route name through it and
// hears of each push and pop.
class OrvaneModalRoutes : public QObject {
    Q_OBJECT
public:
    static OrvaneModalRoutes &instance();

    QList<OrvaneModalRoute *> open() const { return m_open; }
    int count(const QString &routeName) const;
    int count() const { return int(m_open.size()); }
    // The most recently opened route over `window`, if any.
    OrvaneModalRoute *topFor(const QWidget *window) const;

Q_SIGNALS:
    void routePushed(const QString &routeName);
    void routePopped(const QString &routeName);

private:
    friend class OrvaneModalRoute;
    void add(OrvaneModalRoute *route);
    void remove(OrvaneModalRoute *route);

    QList<OrvaneModalRoute *> m_open;
};

} // namespace orvane
