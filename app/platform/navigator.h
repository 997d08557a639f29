#pragma once

#include "app/platform/navigator_route.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QStackedLayout;

namespace orvane {

class NavigatorObserver;

// A stack of routes shown in one widget: the top page route fills the
// navigator, lower pages stay alive but hidden, popup routes are windows over
// it. Routes come from a table of named builders, then from a generator.
// Every change is reported to the observers after it is done; navigating from
// inside an observer callback or a page builder is refused.
//
// A "context" is any widget inside the navigator: of() finds the navigator
// from it, routeOf() the route that holds it, and isMounted() tells whether
// that route is still in the history.
class Navigator : public QWidget {
    Q_OBJECT
public:
    using RouteBuilder = std::function<QWidget *(const QVariant &arguments)>;
    using RouteGenerator = std::function<std::unique_ptr<Route>(const RouteSettings &settings)>;
    using RoutePredicate = std::function<bool(const Route &route)>;
    // Puts the application's layers around each page; the result is what the
    // route shows.
    using PageWrapper = std::function<QWidget *(QWidget *page, const Route &route)>;

    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // Named routes: `name` becomes a page route that shows builder(arguments).
    void setRoute(const QString &name, RouteBuilder builder);
    bool hasRoute(const QString &name) const { return m_routes.contains(name); }
    // Asked for every name that is not in the table; none means no such route.
    void setRouteGenerator(RouteGenerator generator) { m_generator = std::move(generator); }
    void setPageWrapper(PageWrapper wrapper) { m_pageWrapper = std::move(wrapper); }

    // Not owned; an observer must be removed before it is destroyed.
    void addObserver(NavigatorObserver *observer);
    void removeObserver(NavigatorObserver *observer);

    // The route for `settings`: the named table first, then the generator.
    // None for an unknown name (logged).
    std::unique_ptr<Route> routeFor(const RouteSettings &settings) const;

    // Each push answers the installed route, or none when nothing changed
    // (unknown name, refused while busy).
    Route *push(std::unique_ptr<Route> route);
    Route *pushNamed(const QString &name, const QVariant &arguments = QVariant());
    // The top route leaves (completed with no value) and `route` takes its place.
    Route *pushReplacement(std::unique_ptr<Route> route);
    Route *pushReplacementNamed(const QString &name, const QVariant &arguments = QVariant());
    // Removes routes from the top until `keep` holds for one (that one and
    // all below stay; every route goes when none matches), then pushes.
    Route *pushAndRemoveUntil(std::unique_ptr<Route> route, const RoutePredicate &keep);
    Route *pushNamedAndRemoveUntil(const QString &name, const RoutePredicate &keep,
                                   const QVariant &arguments = QVariant());
    // The predicate that keeps nothing: "remove every route and push".
    static bool keepNone(const Route &) { return false; }

    // Pops the top route whatever its guards say; nothing on an empty history.
    void pop(const QVariant &result = QVariant());
    // More than one route in the history.
    bool canPop() const;
    // Asks the top route: pops it (yes), refuses because a guard vetoes
    // (yes, guards get popBlocked), or hands on because it is the first
    // route or there is none (no).
    bool maybePop(const QVariant &result = QVariant());
    // Takes `route` out of the history wherever it is (completed with no value).
    void removeRoute(Route *route);

    // Makes an already built window (dialog, menu) a popup route on top of the
    // history, without showing it: the caller shows it (open(), exec(),
    // popup()). A window without a parent is parented to the navigator, so
    // that widgets inside it find the navigator.
    Route *attachPopupRoute(QWidget *popup, const RouteSettings &settings);
    // attachPopupRoute, then opens the dialog window-modal unless it is
    // already visible. The route pops when the dialog closes.
    Route *showDialogRoute(QDialog *dialog, const RouteSettings &settings);

    // Bottom first.
    QList<Route *> routes() const;
    QStringList routeNames() const;
    Route *topRoute() const;
    // The page the navigator shows: the top page route's widget.
    QWidget *currentPage() const;

    static Navigator *of(const QWidget *context);
    static Route *routeOf(const QWidget *context);
    // Alive, inside a navigator, and either the navigator itself or inside a
    // route that is still in its history.
    static bool isMounted(const QWidget *context);

private:
    friend class PopupRoute;

    enum class Removal { none, replaceTop, until };

    Route *install(std::unique_ptr<Route> route, Removal removal, const RoutePredicate &keep);
    bool enter();
    void detach(Route *route);
    void finish(const std::vector<Route *> &leaving, const QVariant &result, bool closeWindows);
    void showTopPage();
    // A popup route's window closed or was destroyed on its own.
    void popupClosed(Route *route, const QVariant &result);
    template<typename Fn>
    void notify(Fn &&fn);

    QStackedLayout *m_layout;
    QHash<QString, RouteBuilder> m_routes;
    RouteGenerator m_generator;
    PageWrapper m_pageWrapper;
    std::vector<Route *> m_history;
    std::vector<NavigatorObserver *> m_observers;
    int m_busy = 0;
};

} // namespace orvane
