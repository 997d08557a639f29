#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace orvane {

class Navigator;
class NavigatorPopGuard;

// What a route is called and what it was opened with. Observers and the
// route stack identify routes by the name alone.
struct RouteSettings {
    QString name;
    QVariant arguments;
};

// page: a screen shown inside the navigator. fullscreenDialog: a screen
// opened as a full-window dialog (a page, but an overlay modal). popup: a
// window over the navigator (dialog, menu, popup).
enum class RouteKind { page, fullscreenDialog, popup };

// What leaving a route would do: pop it, refuse (a guard on the page vetoes
// leaving), or hand the request on because it is the first route.
enum class RoutePopDisposition { pop, doNotPop, bubble };

// One entry of a navigator's history. The navigator owns installed routes;
// a route that has left the navigator is deleted once control returns to
// the event loop, so pointers handed to observers stay valid during the call.
class Route : public QObject {
    Q_OBJECT
public:
    ~Route() override;

    const RouteSettings &settings() const { return m_settings; }
    RouteKind kind() const { return m_kind; }
    bool isPageRoute() const { return m_kind != RouteKind::popup; }
    // A popup or a page opened as a full-screen dialog.
    bool isOverlayModal() const { return m_kind != RouteKind::page; }

    // Transitions are instant; the durations are kept because callers ask
    // for them (the workbench opens and closes without any).
    int transitionDurationMs() const { return m_transitionMs; }
    int reverseTransitionDurationMs() const { return m_reverseTransitionMs; }
    void setTransitionDurations(int forwardMs, int reverseMs);

    // The navigator while the route is installed, else none.
    Navigator *navigator() const;
    bool isActive() const;
    bool isCurrent() const;
    bool isFirst() const;

    // What the navigator shows for the route: the (wrapped) page, or the
    // popup window. None before installation.
    QWidget *widget() const { return m_widget; }

    // doNotPop when a pop guard inside the route refuses, bubble for the
    // first route, else pop.
    RoutePopDisposition popDisposition() const;
    // The guards of the widgets the route shows (not those of other windows
    // parented inside it).
    QList<NavigatorPopGuard *> popGuards() const;

Q_SIGNALS:
    // Emitted once when the route leaves the navigator: with the pop result
    // when it was popped (a dialog's result code when it closed itself),
    // with no value when it was removed or replaced.
    void completed(const QVariant &result);

protected:
    Route(RouteSettings settings, RouteKind kind, int transitionMs, int reverseTransitionMs);

private:
    friend class Navigator;

    // Builds (page) or adopts (popup) the widget; called once, before the
    // route enters the history. May throw; the navigator is then unchanged.
    virtual QWidget *createWidget(Navigator *navigator) = 0;
    // The route has left the history: a popup still open is closed with
    // the result.
    virtual void dismiss(const QVariant &result, bool closeWindow) = 0;

    RouteSettings m_settings;
    RouteKind m_kind;
    int m_transitionMs;
    int m_reverseTransitionMs;
    QPointer<Navigator> m_navigator;
    QPointer<QWidget> m_widget;
    bool m_completed = false;
};

// A screen built from the route's arguments when it is pushed.
class PageRoute : public Route {
    Q_OBJECT
public:
    using Builder = std::function<QWidget *(const QVariant &arguments)>;

    static constexpr int kDefaultTransitionMs = 300;

    PageRoute(RouteSettings settings, Builder builder, bool fullscreenDialog = false);

private:
    QWidget *createWidget(Navigator *navigator) override;
    void dismiss(const QVariant &result, bool closeWindow) override;

    Builder m_builder;
};

// A window over the navigator (a QDialog, a menu) that belongs to whoever
// opened it. The route leaves the history when the window closes (hidden by
// code or by the user) or is destroyed; when the navigator removes the route
// first, it closes the window (a dialog with the pop result as its code, else
// rejected).
class PopupRoute : public Route {
    Q_OBJECT
public:
    static constexpr int kDefaultTransitionMs = 150;

    PopupRoute(QWidget *popup, RouteSettings settings);
    ~PopupRoute() override;

    QWidget *popup() const { return m_popup; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createWidget(Navigator *navigator) override;
    void dismiss(const QVariant &result, bool closeWindow) override;
    void windowGone(bool destroyed);

    QPointer<QWidget> m_popup;
    bool m_watching = false;
};

} // namespace orvane
