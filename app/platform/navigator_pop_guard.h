#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace orvane {

// Lets a page veto leaving it: while `canPop` answers no, the route that
// holds the owner widget reports the pop disposition doNotPop, and a
// maybePop on the navigator only emits popBlocked. Lives and dies with the
// owner widget.
class NavigatorPopGuard : public QObject {
    Q_OBJECT
public:
    NavigatorPopGuard(QWidget *owner, std::function<bool()> canPop);

    bool canPop() const { return !m_canPop || m_canPop(); }

Q_SIGNALS:
    // A pop was asked for and refused.
    void popBlocked();

private:
    std::function<bool()> m_canPop;
};

} // namespace orvane
