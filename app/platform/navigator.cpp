/*
 * Keeps a stack of routes and brings the widget on screen in line with it. Each change runs in the
 * same order: the history is altered and the top page shown, the observers are told while the
 * navigator is marked busy, and then finish() completes and deletes the routes that left. All
 * pushes go through install(); routes leave through install(), pop(), removeRoute() or
 * popupClosed(). The busy counter keeps changes from nesting: a navigation call made meanwhile is
 * refused, while a popup window that closes meanwhile is reported later.
 */
#include "app/platform/navigator.h"

#include "app/core/log.h"
#include "app/core/orvane_assert.h"
#include "app/platform/navigator_observer.h"
#include "app/platform/navigator_pop_guard.h"

#include <QDialog>
#include <QMetaObject>
#include <QStackedLayout>

#include <algorithm>

namespace orvane {
namespace {

// Marks the navigator busy while its history changes and observers are told.
class NavigatorBusyScope {
public:
    explicit NavigatorBusyScope(int &busy) : m_busy(busy) { ++m_busy; }
    ~NavigatorBusyScope() { --m_busy; }
    // A copy would lower the counter a second time.
    NavigatorBusyScope(const NavigatorBusyScope &) = delete;
    NavigatorBusyScope &operator=(const NavigatorBusyScope &) = delete;

private:
    int &m_busy;
};

} // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent), m_layout(new QStackedLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

Navigator::~Navigator()
{
    // Popup windows belong to their openers; stop watching them so that their
    // destruction with this widget reports nothing to a half-destroyed navigator.
    ++m_busy;
    // The routes and their pages are children of this widget and are deleted with it; here they
    // are only cut loose, and completed() is not emitted from this loop.
    for (Route *route : m_history) {
        route->m_navigator = nullptr;
        route->dismiss(QVariant(), false);
    }
    m_history.clear();
}

void Navigator::setRoute(const QString &name, RouteBuilder builder)
{
    m_routes.insert(name, std::move(builder));
}

void Navigator::addObserver(NavigatorObserver *observer)
{
    // Null and repeated observers are ignored, so each one hears of a change once.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Navigator::removeObserver(NavigatorObserver *observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

std::unique_ptr<Route> Navigator::routeFor(const RouteSettings &settings) const
{
    const auto named = m_routes.constFind(settings.name);
    if (named != m_routes.constEnd())
        return std::make_unique<PageRoute>(settings, named.value());
    if (m_generator) {
        if (auto generated = m_generator(settings))
            return generated;
    }
    // The null returned here travels through push() to install(), which then changes nothing, so a
    // caller of pushNamed() gets null for an unknown name.
    log(QStringLiteral("Navigator: no route named ") + settings.name);
    return nullptr;
}

Route *Navigator::push(std::unique_ptr<Route> route)
{
    return install(std::move(route), Removal::none, {});
}

Route *Navigator::pushNamed(const QString &name, const QVariant &arguments)
{
    return push(routeFor({name, arguments}));
}

Route *Navigator::pushReplacement(std::unique_ptr<Route> route)
{
    return install(std::move(route), Removal::replaceTop, {});
}

Route *Navigator::pushReplacementNamed(const QString &name, const QVariant &arguments)
{
    return pushReplacement(routeFor({name, arguments}));
}

Route *Navigator::pushAndRemoveUntil(std::unique_ptr<Route> route, const RoutePredicate &keep)
{
    return install(std::move(route), Removal::until, keep);
}

Route *Navigator::pushNamedAndRemoveUntil(const QString &name, const RoutePredicate &keep,
                                          const QVariant &arguments)
{
    return pushAndRemoveUntil(routeFor({name, arguments}), keep);
}

bool Navigator::enter()
{
    // Observers and builders run in the middle of a change; a navigation from
    // there would interleave two changes.
    ORVANE_ASSERT_OR_RETURN(m_busy == 0 && "navigation while the navigator is changing", false);
    return true;
}

template<typename Fn>
void Navigator::notify(Fn &&fn)
{
    // A copy is walked so that a callback may add or remove observers. One removed during the
    // round can still be called in it and must stay alive until the round ends.
    const auto observers = m_observers;
    for (NavigatorObserver *observer : observers)
        fn(observer);
}

Route *Navigator::install(std::unique_ptr<Route> route, Removal removal, const RoutePredicate &keep)
{
    if (!route || !enter())
        return nullptr;
    // A route that has a navigator or a widget has been installed before.
    const bool fresh = !route->m_navigator && !route->m_widget;
    // A route installed before already has an owner; this second handle must
    // not delete it from under that owner.
    if (!fresh)
        (void)route.release();
    ORVANE_ASSERT_OR_RETURN(fresh && "a route is installed once", nullptr);
    // The leaving routes are only collected here. They are detached once the new widget exists, so
    // a builder that returns null leaves the history as it was.
    std::vector<Route *> leaving;
    Route *installed = nullptr;
    {
        NavigatorBusyScope busy(m_busy);
        if (removal == Removal::replaceTop && !m_history.empty()) {
            leaving.push_back(m_history.back());
        } else if (removal == Removal::until) {
            // Walks from the top down. With home, list, item in the history and a predicate that
            // holds for home, item and then list are collected and home stays. The predicate is
            // called in this mode only; the other modes pass an empty one.
            for (auto it = m_history.rbegin(); it != m_history.rend() && !keep(**it); ++it)
                leaving.push_back(*it);
        }

        QWidget *widget = route->createWidget(this);
        if (!widget)
            return nullptr;
        // Pages are ours from here on; popup windows stay their opener's.
        std::unique_ptr<QWidget> ownedPage(route->isPageRoute() ? widget : nullptr);
        if (route->isPageRoute() && m_pageWrapper) {
            // A wrapper that returns null or the same widget leaves the page unwrapped.
            QWidget *wrapped = m_pageWrapper(widget, *route);
            if (wrapped && wrapped != widget) {
                // The wrapper holds the page now.
                ownedPage.release();
                ownedPage.reset(wrapped);
                widget = wrapped;
            }
        }

        for (Route *gone : leaving)
            detach(gone);
        installed = route.release();
        installed->setParent(this);
        installed->m_navigator = this;
        installed->m_widget = widget;
        m_history.push_back(installed);
        // Adding the page to the layout makes it a child of the navigator, which takes over the
        // ownership given up here.
        if (installed->isPageRoute())
            m_layout->addWidget(ownedPage.release());
        showTopPage();

        // Taken after the removals, so it is the route directly under the new one, or null when
        // the new one is alone. Every didRemove() below gets this same route.
        Route *below = m_history.size() > 1 ? m_history[m_history.size() - 2] : nullptr;
        // Replacing the top of an empty history removes nothing and is reported as a plain push.
        if (removal == Removal::replaceTop && !leaving.empty()) {
            notify([&](NavigatorObserver *o) { o->didReplace(installed, leaving.front()); });
        } else {
            notify([&](NavigatorObserver *o) { o->didPush(installed, below); });
            for (Route *gone : leaving)
                notify([&](NavigatorObserver *o) { o->didRemove(gone, below); });
        }
    }
    // Outside the busy scope, so a slot connected to completed() may navigate.
    finish(leaving, QVariant(), true);
    return installed;
}

void Navigator::pop(const QVariant &result)
{
    if (m_history.empty() || !enter())
        return;
    Route *top = m_history.back();
    {
        NavigatorBusyScope busy(m_busy);
        // The last route can go too, which leaves the history empty; canPop() and maybePop() are
        // the calls that take care of the first route.
        detach(top);
        showTopPage();
        Route *uncovered = topRoute();
        notify([&](NavigatorObserver *o) { o->didPop(top, uncovered); });
    }
    finish({top}, result, true);
}

bool Navigator::canPop() const
{
    return m_history.size() > 1;
}

bool Navigator::maybePop(const QVariant &result)
{
    Route *top = topRoute();
    if (!top)
        return false;
    switch (top->popDisposition()) {
    case RoutePopDisposition::bubble:
        return false;
    case RoutePopDisposition::doNotPop: {
        const auto guards = top->popGuards();
        for (NavigatorPopGuard *guard : guards)
            Q_EMIT guard->popBlocked();
        return true;
    }
    case RoutePopDisposition::pop:
        pop(result);
        return true;
    }
    return false;
}

void Navigator::removeRoute(Route *route)
{
    // The navigator check turns away routes that have already left or belong elsewhere, so the
    // search below finds the route.
    if (!route || route->navigator() != this || !enter())
        return;
    {
        NavigatorBusyScope busy(m_busy);
        const auto it = std::find(m_history.begin(), m_history.end(), route);
        // Looked up before detach(), which erases from the history and makes the iterator invalid.
        Route *below = it != m_history.begin() ? *(it - 1) : nullptr;
        detach(route);
        showTopPage();
        notify([&](NavigatorObserver *o) { o->didRemove(route, below); });
    }
    finish({route}, QVariant(), true);
}

void Navigator::popupClosed(Route *route, const QVariant &result)
{
    if (m_busy > 0) {
        // Closed from inside a change (an observer hid it): report it once
        // the change is done.
        QPointer<Route> guarded(route);
        // By the time the queued call runs, the route may have been deleted or taken out by
        // another change; both are checked again so that it is not reported twice.
        QMetaObject::invokeMethod(
            this,
            [this, guarded, result] {
                if (guarded && guarded->navigator() == this)
                    popupClosed(guarded, result);
            },
            Qt::QueuedConnection);
        return;
    }
    {
        NavigatorBusyScope busy(m_busy);
        // Must be read before the route is detached. A popup closed on top counts as a pop; one
        // closed underneath other routes counts as a removal.
        const bool wasTop = topRoute() == route;
        const auto it = std::find(m_history.begin(), m_history.end(), route);
        Route *below = it != m_history.begin() ? *(it - 1) : nullptr;
        detach(route);
        showTopPage();
        if (wasTop)
            notify([&](NavigatorObserver *o) { o->didPop(route, below); });
        else
            notify([&](NavigatorObserver *o) { o->didRemove(route, below); });
    }
    // The window has closed by itself, so dismiss() is told not to close it.
    finish({route}, result, false);
}

void Navigator::detach(Route *route)
{
    m_history.erase(std::remove(m_history.begin(), m_history.end(), route), m_history.end());
    // From here on the route no longer counts as installed, so a later removeRoute() or queued
    // popupClosed() for it does nothing.
    route->m_navigator = nullptr;
    if (route->isPageRoute()) {
        if (QWidget *page = route->widget()) {
            m_layout->removeWidget(page);
            // Hidden first, because a widget without a parent is a window of its own. Popup
            // windows are not touched here; finish() deals with them through dismiss().
            page->hide();
            // Out of the navigator: widgets inside it are no longer mounted.
            page->setParent(nullptr);
        }
    }
}

void Navigator::finish(const std::vector<Route *> &leaving, const QVariant &result, bool closeWindows)
{
    for (Route *route : leaving) {
        route->dismiss(result, closeWindows);
        // The flag lets completed() be emitted once at most, even if the route was completed
        // earlier.
        if (!route->m_completed) {
            route->m_completed = true;
            Q_EMIT route->completed(result);
        }
        // Deleted later, since the route may still be on the call stack, for instance when its own
        // window closing led here.
        route->deleteLater();
    }
}

void Navigator::showTopPage()
{
    // With popups only, or nothing, in the history there is no page to switch to and the layout is
    // left alone.
    if (QWidget *page = currentPage())
        m_layout->setCurrentWidget(page);
}

Route *Navigator::attachPopupRoute(QWidget *popup, const RouteSettings &settings)
{
    return push(std::make_unique<PopupRoute>(popup, settings));
}

Route *Navigator::showDialogRoute(QDialog *dialog, const RouteSettings &settings)
{
    if (!dialog)
        return nullptr;
    Route *route = attachPopupRoute(dialog, settings);
    // The route is attached before the dialog opens, so it is already in the history when the
    // window appears.
    if (!dialog->isVisible())
        dialog->open();
    return route;
}

QList<Route *> Navigator::routes() const
{
    return QList<Route *>(m_history.begin(), m_history.end());
}

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const Route *route : m_history)
        names.append(route->settings().name);
    return names;
}

Route *Navigator::topRoute() const
{
    return m_history.empty() ? nullptr : m_history.back();
}

QWidget *Navigator::currentPage() const
{
    // Popups on top are skipped: with home, list and a menu in the history, the page is that of
    // list.
    for (auto it = m_history.rbegin(); it != m_history.rend(); ++it) {
        if ((*it)->isPageRoute())
            return (*it)->widget();
    }
    return nullptr;
}

Navigator *Navigator::of(const QWidget *context)
{
    // The walk starts at the context itself and follows parents across window borders, so a dialog
    // parented to a page finds the navigator too. The nearest navigator wins when they are nested.
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<const Navigator *>(w))
            return const_cast<Navigator *>(navigator);
    }
    return nullptr;
}

Route *Navigator::routeOf(const QWidget *context)
{
    const Navigator *navigator = of(context);
    if (!navigator)
        return nullptr;
    // The innermost route wins: a widget in a popup whose parent is a page yields the popup's
    // route. The navigator itself belongs to no route.
    for (const QWidget *w = context; w && w != navigator; w = w->parentWidget()) {
        for (Route *route : navigator->m_history) {
            if (route->widget() == w)
                return route;
        }
    }
    return nullptr;
}

bool Navigator::isMounted(const QWidget *context)
{
    const Navigator *navigator = of(context);
    if (!navigator)
        return false;
    // A page that has left was unparented by detach(), so of() finds no navigator above it, unless
    // it has been given a new parent inside one.
    return context == navigator || routeOf(context) != nullptr;
}

} // namespace orvane
