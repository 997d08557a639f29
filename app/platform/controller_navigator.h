#pragma once

#include "app/core/slot_table.h"

#include "app/core/change_notifier.h"
#include "app/platform/support_access_mode.h"

#include <QLatin1String>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

class Navigator;

// Route names of the root navigator.
namespace AppRoute {
inline constexpr QLatin1String firstView{"/FirstView"};
inline constexpr QLatin1String signInView{"/SignInView"};
inline constexpr QLatin1String completeProfileView{"/CompleteProfileView"};
inline constexpr QLatin1String multiAccountView{"/MultiAccountView"};
inline constexpr QLatin1String dashboardView{"/DashboardView"};
inline constexpr QLatin1String createProjectView{"/CreateProjectView"};
inline constexpr QLatin1String feedbackView{"/FeedbackView"};
inline constexpr QLatin1String billingView{"/BillingView"};
inline constexpr QLatin1String publishView{"/PublishView"};
inline constexpr QLatin1String billingSubscriptionsView{"/BillingSubscriptionsView"};
inline constexpr QLatin1String accountingView{"/AccountingView"};
inline constexpr QLatin1String salesView{"/SalesView"};
inline constexpr QLatin1String salesTeamView{"/SalesTeamView"};
inline constexpr QLatin1String salesAdminView{"/SalesAdminView"};
inline constexpr QLatin1String userAdminView{"/UserAdminView"};
inline constexpr QLatin1String accountBannedView{"/AccountBannedView"};
inline constexpr QLatin1String supportView{"/SupportView"};
inline constexpr QLatin1String marketplaceView{"/MarketplaceView"};
inline constexpr QLatin1String maintenanceView{"/MaintenanceView"};
inline constexpr QLatin1String noInternetView{"/NoInternetView"};
inline constexpr QLatin1String oldAppVersionView{"/OldAppVersionView"};
inline constexpr QLatin1String projectEditorView{"/ProjectEditorView"};
} // namespace AppRoute

// Every screen change goes through here. Beside the navigator it keeps its
// own stack of the route names it opened, which the rest of the system reads
// to know the screen on top and where a back button leads. Main screens
// replace the whole stack, sub-screens are pushed on it; the stack always
// changes (and listeners are told) before the navigator does.
//
// Each operation takes the context of a mounted widget (or the navigator
// from NavigationService) and works on the navigator found from it; without
// one, only the stack changes.
//
// The rules of some screens depend on the areas above this layer (the user's
// account, the open project, the IDE, the support desk); it asks them through
// Hooks, which the program's start-up fills.
class ControllerNavigator : public ChangeNotifier {
    Q_OBJECT
public:
    // Asks which side of the support desk to open; none when dismissed.
    using AccessModePicker = std::function<QCoro::Task<std::optional<SupportAccessMode>>(QWidget *context)>;

    // An unset hook answers as for a signed-out user with no project open,
    // and a missing picker counts as a dismissed question.
    struct Hooks {
        std::function<bool()> isUserBanned;
        // The signed-in user's profile still lacks what the dashboard needs.
        std::function<bool()> needsProfileSetup;
        // Support staff choose which side of the desk to open.
        std::function<bool()> mayChooseSupportAccessMode;
        std::function<void(SupportAccessMode)> setSupportAccessMode;
        AccessModePicker accessModePicker;
        // The editor always opens on the design workbench.
        std::function<void()> showDesignWorkbench;
        // The open project's type id, none without a project.
        std::function<std::optional<QString>()> openProjectTypeId;

        ORVANE_SLOTS("ControllerNavigator.Hooks", isUserBanned, needsProfileSetup, mayChooseSupportAccessMode,
                     setSupportAccessMode, accessModePicker, showDesignWorkbench, openProjectTypeId)
    };
    // Process-wide, so that controllers created later (and after a test's
    // reset of the container) see them too.
    static void setHooks(Hooks hooks);
    static const Hooks &hooks();

    ControllerNavigator();

    // Bottom first; starts as ["/FirstView"].
    const QStringList &routeStack() const { return m_routeStack; }
    // The route on top when the no-internet screen was pushed over a kept
    // stack; none when that screen replaced the stack or has been closed.
    const std::optional<QString> &noInternetReturnRoute() const { return m_noInternetReturnRoute; }
    // The top of the stack; "/FirstView" when it is empty.
    QString currentRoute() const;

    void goToFirstView(QWidget *context);
    void goToSignInView(QWidget *context);
    void goToMultiAccountView(QWidget *context);
    void goToAccountBannedView(QWidget *context);
    void goToMaintenanceView(QWidget *context);
    void goToOldAppVersionView(QWidget *context);
    // Banned users go to "/AccountBannedView", incomplete profiles to
    // "/CompleteProfileView"; everyone else replaces the stack with the dashboard.
    void goToDashboardView(QWidget *context);
    // Without arguments (an invalid QVariant) the stack is replaced; with
    // them (the account's profile-editing arguments, passed through untouched)
    // the screen is pushed with them as the route's arguments.
    void goToCompleteProfileView(QWidget *context, const QVariant &args = QVariant());
    void goToNoInternetView(QWidget *context, bool preserveStack = false);
    void goToProjectEditorView(QWidget *context);
    void goToCreateProjectView(QWidget *context);
    void goToFeedbackView(QWidget *context);
    void goToBillingView(QWidget *context);
    void goToBillingSubscriptionsView(QWidget *context);
    void goToAccountingView(QWidget *context);
    void goToSalesView(QWidget *context);
    void goToSalesTeamView(QWidget *context);
    void goToSalesAdminView(QWidget *context);
    void goToUserAdminView(QWidget *context);
    void goToPublishView(QWidget *context);
    // The project id (or none) is the route's argument.
    void goToSupportView(QWidget *context, const std::optional<QString> &projectId = std::nullopt);
    // Support staff without a given mode are asked first; a dismissed
    // question, or a context gone meanwhile, opens nothing.
    QCoro::Task<void> openSupportView(QWidget *context, std::optional<SupportAccessMode> accessMode = std::nullopt,
                                      std::optional<QString> projectId = std::nullopt);

    // Leaves the screen that holds `context`, or goes to the dashboard when
    // there is nothing to go back to or the screen refuses to be left.
    void popView(QWidget *context);
    // Closes the no-internet screen when it was pushed over a kept stack;
    // no (and nothing changes) otherwise.
    bool popNoInternetOverlay(QWidget *context);

    // Tests put their own question in place of the hooks' dialog.
    void setAccessModePicker(AccessModePicker picker) { m_accessModePicker = std::move(picker); }

private:
    static Navigator *navigatorFor(QWidget *context);
    void setRouteStack(QStringList stack);
    void replace(QWidget *context, const QString &route);
    // `beforeNavigator` runs between the stack change and the navigator push.
    void push(QWidget *context, const QString &route, const QVariant &arguments = QVariant(),
              const std::function<void()> &beforeNavigator = {});
    void popRouteStack();

    QStringList m_routeStack;
    std::optional<QString> m_noInternetReturnRoute;
    AccessModePicker m_accessModePicker;
};

} // namespace orvane
