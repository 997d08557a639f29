/*
 * Keeps a list of route names in step with the Navigator's own pages. The goTo methods end in
 * replace(), which leaves a single name, or in push(), which adds one; goToProjectEditorView alone
 * sets a two-name stack itself. In these paths the names change and listeners are told before the
 * Navigator is looked up, so a context without a Navigator still updates the names and leaves a
 * log line. Decisions about the user, the project or the support desk come from one process-wide
 * set of hooks, asked anew at each call.
 */
#include "app/platform/controller_navigator.h"

#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/platform/navigator.h"
#include "app/platform/product_analytics_helper.h"

#include <QPointer>

namespace orvane {

namespace {

// A function-local static is built at its first use, so hooks can be installed before any
// controller exists and stay until the program ends.
ControllerNavigator::Hooks &installedNavigatorHooks()
{
    static ControllerNavigator::Hooks hooks;
    return hooks;
}

// Calling an empty std::function throws, so an unset hook is tested first and counts as "no".
bool askNavigatorHook(const std::function<bool()> &hook) { return hook && hook(); }

} // namespace

// Replaces the whole set: a hook left empty in the new one is unset afterwards, even if it was
// installed before.
void ControllerNavigator::setHooks(Hooks hooks) { installedNavigatorHooks() = std::move(hooks); }

const ControllerNavigator::Hooks &ControllerNavigator::hooks() { return installedNavigatorHooks(); }

ControllerNavigator::ControllerNavigator() : m_routeStack{QString(AppRoute::firstView)} {}

QString ControllerNavigator::currentRoute() const
{
    // QStringList::last() needs a non-empty list, hence the test before it.
    return m_routeStack.isEmpty() ? QString(AppRoute::firstView) : m_routeStack.last();
}

// Gives null for a context that is not mounted; callers take that as "change the names only" or,
// in popView, as nothing to pop.
Navigator *ControllerNavigator::navigatorFor(QWidget *context)
{
    return Navigator::isMounted(context) ? Navigator::of(context) : nullptr;
}

void ControllerNavigator::setRouteStack(QStringList stack)
{
    m_routeStack = std::move(stack);
    notifyListeners();
}

// Drops all history: with ["/DashboardView", "/SalesView"], replacing with "/SignInView" leaves
// ["/SignInView"], and keepNone lets no earlier page of the Navigator survive.
void ControllerNavigator::replace(QWidget *context, const QString &route)
{
    setRouteStack({route});
    if (Navigator *navigator = navigatorFor(context))
        navigator->pushNamedAndRemoveUntil(route, &Navigator::keepNone);
    else
        log(QStringLiteral("ControllerNavigator: no navigator for ") + route);
}

// The same route pushed twice is listed twice, so each later pop takes off one entry.
void ControllerNavigator::push(QWidget *context, const QString &route, const QVariant &arguments,
                               const std::function<void()> &beforeNavigator)
{
    m_routeStack.append(route);
    notifyListeners();
    // Runs whether or not a Navigator is found, so the analytics events passed in here are
    // reported even when no page opens.
    if (beforeNavigator)
        beforeNavigator();
    if (Navigator *navigator = navigatorFor(context))
        navigator->pushNamed(route, arguments);
    else
        log(QStringLiteral("ControllerNavigator: no navigator for ") + route);
}

void ControllerNavigator::popRouteStack()
{
    // Popping never empties the list: ["/FirstView"] becomes ["/DashboardView"], while
    // ["/DashboardView", "/SalesView"] becomes ["/DashboardView"].
    if (m_routeStack.size() < 2)
        m_routeStack = QStringList{QString(AppRoute::dashboardView)};
    else
        m_routeStack.removeLast();
    notifyListeners();
}

void ControllerNavigator::goToFirstView(QWidget *context)
{
    replace(context, AppRoute::firstView);
}

void ControllerNavigator::goToSignInView(QWidget *context)
{
    replace(context, AppRoute::signInView);
}

void ControllerNavigator::goToMultiAccountView(QWidget *context)
{
    replace(context, AppRoute::multiAccountView);
}

void ControllerNavigator::goToAccountBannedView(QWidget *context)
{
    replace(context, AppRoute::accountBannedView);
}

void ControllerNavigator::goToMaintenanceView(QWidget *context)
{
    replace(context, AppRoute::maintenanceView);
}

void ControllerNavigator::goToOldAppVersionView(QWidget *context)
{
    replace(context, AppRoute::oldAppVersionView);
}

void ControllerNavigator::goToDashboardView(QWidget *context)
{
    // The ban is asked first, so a banned user whose profile is also incomplete lands on the
    // banned screen. Since popView falls back to this method, the same checks apply when a back
    // button leads to the dashboard.
    if (askNavigatorHook(hooks().isUserBanned))
        goToAccountBannedView(context);
    else if (askNavigatorHook(hooks().needsProfileSetup))
        goToCompleteProfileView(context);
    else
        replace(context, AppRoute::dashboardView);
}

void ControllerNavigator::goToCompleteProfileView(QWidget *context, const QVariant &args)
{
    // The route table builds the profile view from the route's arguments, so
    // pushing the name with them shows the view built with them.
    if (args.isValid())
        push(context, AppRoute::completeProfileView, args);
    else
        replace(context, AppRoute::completeProfileView);
}

void ControllerNavigator::goToNoInternetView(QWidget *context, bool preserveStack)
{
    if (preserveStack) {
        // Must be read before the push, after which currentRoute() would be "/NoInternetView"
        // itself. From ["/DashboardView", "/SalesView"] it stores "/SalesView".
        m_noInternetReturnRoute = currentRoute();
        push(context, AppRoute::noInternetView);
    } else {
        // Without a kept stack there is nothing to return to, and the empty value makes
        // popNoInternetOverlay refuse to close the screen.
        m_noInternetReturnRoute.reset();
        replace(context, AppRoute::noInternetView);
    }
}

void ControllerNavigator::goToProjectEditorView(QWidget *context)
{
    if (hooks().showDesignWorkbench)
        hooks().showDesignWorkbench();
    // Set outright, whatever was listed before, so that going back from the editor leads to the
    // dashboard.
    setRouteStack({QString(AppRoute::dashboardView), QString(AppRoute::projectEditorView)});

    const std::optional<QString> typeId = hooks().openProjectTypeId ? hooks().openProjectTypeId() : std::nullopt;
    // A blank id counts as none: "  " is reported as "unknown". A usable id is sent as it is,
    // since the trimmed copy serves the test only.
    const bool hasTypeId = typeId && !typeId->trimmed().isEmpty();
    appContainer().read<ProductAnalyticsHelper>().projectOpened(hasTypeId ? *typeId : QStringLiteral("unknown"));

    // Whatever was opened over the dashboard (or over an editor) goes.
    if (Navigator *navigator = navigatorFor(context)) {
        // The predicate names the pages at which removal stops; the editor is then pushed on top
        // of the one found.
        navigator->pushNamedAndRemoveUntil(AppRoute::projectEditorView, [](const Route &route) {
            const QString &name = route.settings().name;
            return name == AppRoute::dashboardView || name == AppRoute::projectEditorView;
        });
    } else {
        log(QStringLiteral("ControllerNavigator: no navigator for ") + AppRoute::projectEditorView);
    }
}

void ControllerNavigator::goToCreateProjectView(QWidget *context)
{
    push(context, AppRoute::createProjectView);
}

void ControllerNavigator::goToFeedbackView(QWidget *context)
{
    push(context, AppRoute::feedbackView);
}

void ControllerNavigator::goToBillingView(QWidget *context)
{
    push(context, AppRoute::billingView, QVariant(),
         [] { appContainer().read<ProductAnalyticsHelper>().billingViewed(); });
}

void ControllerNavigator::goToBillingSubscriptionsView(QWidget *context)
{
    push(context, AppRoute::billingSubscriptionsView);
}

void ControllerNavigator::goToAccountingView(QWidget *context)
{
    push(context, AppRoute::accountingView);
}

void ControllerNavigator::goToSalesView(QWidget *context)
{
    push(context, AppRoute::salesView);
}

void ControllerNavigator::goToSalesTeamView(QWidget *context)
{
    push(context, AppRoute::salesTeamView);
}

void ControllerNavigator::goToSalesAdminView(QWidget *context)
{
    push(context, AppRoute::salesAdminView);
}

void ControllerNavigator::goToUserAdminView(QWidget *context)
{
    push(context, AppRoute::userAdminView);
}

void ControllerNavigator::goToPublishView(QWidget *context)
{
    push(context, AppRoute::publishView, QVariant(),
         [] { appContainer().read<ProductAnalyticsHelper>().publishOpened(); });
}

void ControllerNavigator::goToSupportView(QWidget *context, const std::optional<QString> &projectId)
{
    // No id becomes an invalid QVariant, whereas an empty string that was given still travels as a
    // valid argument.
    push(context, AppRoute::supportView, projectId ? QVariant(*projectId) : QVariant());
}

QCoro::Task<void> ControllerNavigator::openSupportView(QWidget *context, std::optional<SupportAccessMode> accessMode,
                                                       std::optional<QString> projectId)
{
    // The picker may stay open for long, and the widget can be destroyed meanwhile. The QPointer
    // then turns null, where the raw pointer would dangle.
    const QPointer<QWidget> caller(context);
    std::optional<SupportAccessMode> mode = accessMode;
    if (!mode) {
        if (askNavigatorHook(hooks().mayChooseSupportAccessMode)) {
            // A picker set on this controller wins over the one from the hooks.
            const AccessModePicker &picker = m_accessModePicker ? m_accessModePicker : hooks().accessModePicker;
            if (picker)
                mode = co_await picker(caller.data());
            // Leaves before the mode is set, so a dismissed question keeps the earlier access mode
            // in force.
            if (!mode || !Navigator::isMounted(caller.data()))
                co_return;
        } else {
            mode = SupportAccessMode::client;
        }
    }
    // Set before the view is pushed, so the mode is already in place when the support page is
    // built.
    if (hooks().setSupportAccessMode)
        hooks().setSupportAccessMode(*mode);
    // This is the first mount check when no question was asked. After a question it is a second
    // one, because the hook above has run in between.
    if (Navigator::isMounted(caller.data()))
        goToSupportView(caller.data(), projectId);
}

void ControllerNavigator::popView(QWidget *context)
{
    // Without a Navigator both route and navigator are null, so control falls to the last branch
    // and the dashboard becomes the only name listed.
    Navigator *navigator = navigatorFor(context);
    Route *route = navigator ? Navigator::routeOf(context) : nullptr;
    // Tested before any pop, so a page that forbids popping is left by replacing the stack
    // instead.
    if (route && route->popDisposition() == RoutePopDisposition::doNotPop) {
        goToDashboardView(context);
    } else if ((route && !route->isFirst()) || (navigator && navigator->canPop())) {
        navigator->pop();
        popRouteStack();
    } else {
        goToDashboardView(context);
    }
}

bool ControllerNavigator::popNoInternetOverlay(QWidget *context)
{
    // Both conditions are needed: a no-internet screen that replaced the stack is also on top, but
    // has no return route.
    if (currentRoute() != AppRoute::noInternetView || !m_noInternetReturnRoute)
        return false;
    Navigator *navigator = navigatorFor(context);
    // Checked before anything changes, so a false result leaves the Navigator, the names and the
    // return route as they were.
    if (!navigator || !navigator->canPop())
        return false;
    navigator->pop();
    popRouteStack();
    m_noInternetReturnRoute.reset();
    return true;
}

} // namespace orvane
