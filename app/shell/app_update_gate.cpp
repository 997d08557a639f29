/*
 * Three triggers lead to the same screen check: a deferred bootstrap, a change of the
 * configuration and a change of the update controller. The first two refresh the update
 * requirement before they check; the third finds the phase already set. The check can run any
 * number of times, since it stops when the outdated-version view is already on top. The changelog
 * comes last in the bootstrap and gives way to an update that is not idle.
 */
#include "app/shell/app_update_gate.h"

#include "app/account/controller_account.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/controller_config.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/app_version.h"
#include "app/platform/navigation_service.h"
#include "app/roadmap/controller_roadmap.h"
#include "app/shell/app_changelog_helper.h"
#include "app/shell/app_launch_core_helper.h"
#include "app/shell/controller_app_update.h"

#include <QVBoxLayout>

namespace orvane {

AppUpdateGate::AppUpdateGate(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);

    connect(&appContainer().read<ControllerConfig>(), &ChangeNotifier::changed, this, [this] {
        afterFrame(this, [this] {
            spawn(_refreshAfterConfigChange(), QStringLiteral("AppUpdateGate._refreshAfterConfigChange"));
        });
    });
    connect(&appContainer().read<ControllerAppUpdate>(), &ChangeNotifier::changed, this, [this] {
        // An idle phase has no screen to force, so it costs no deferred call. The deferred check
        // reads the phase again, since it may have changed by then.
        if (appContainer().read<ControllerAppUpdate>().phase() == AppUpdatePhase::idle)
            return;
        afterFrame(this, [this] { _maybeForceUpdateScreen(); });
    });

    afterFrame(this, [this] {
        if (m_bootstrapStarted)
            return;
        m_bootstrapStarted = true;
        spawn(_bootstrap(), QStringLiteral("AppUpdateGate._bootstrap"));
    });
}

QCoro::Task<void> AppUpdateGate::_bootstrap()
{
    // The gate can be destroyed while this coroutine is suspended, so self is tested after an
    // await before members are used again.
    QPointer<AppUpdateGate> self(this);
    std::exception_ptr failure;
    try {
        co_await AppLaunchCoreHelper::ensureReady();
        if (!self)
            co_return;
        auto &update = appContainer().read<ControllerAppUpdate>();
        // Attached before the first refresh, so that a configuration change arriving while that
        // refresh is suspended still triggers another one.
        update.attachConfigListener();
        co_await update.refreshUpdateRequirement();
        if (!self)
            co_return;
        // Runs before the changelog, which stops by itself when the refresh has left the phase at
        // anything but idle.
        _maybeForceUpdateScreen();
        co_await _maybeShowChangelog();
    } catch (...) {
        // A failure in one step skips the steps after it, the changelog included, and ends as a
        // log line instead of leaving the coroutine.
        failure = std::current_exception();
    }
    if (failure)
        log(QStringLiteral("AppUpdateGate._bootstrap: ") + errorWithStack(errorText(failure)));
}

QCoro::Task<void> AppUpdateGate::_refreshAfterConfigChange()
{
    QPointer<AppUpdateGate> self(this);
    co_await appContainer().read<ControllerAppUpdate>().refreshUpdateRequirement();
    if (!self)
        co_return;
    _maybeForceUpdateScreen();
}

QCoro::Task<void> AppUpdateGate::_maybeShowChangelog()
{
    // Nothing below resets the mark: a check that stops early waits for the
    // next start of the program.
    if (m_changelogCheckStarted)
        co_return;
    m_changelogCheckStarted = true;
    QPointer<AppUpdateGate> self(this);
    if (!appContainer().read<ControllerAccount>().isUserSignedIn())
        co_return;
    auto &update = appContainer().read<ControllerAppUpdate>();
    if (update.phase() != AppUpdatePhase::idle)
        co_return;
    const bool wanted = co_await update.shouldShowChangelogPopup();
    if (!wanted)
        co_return;
    const QString version = co_await AppVersion::currentVersion();
    // The entry the roadmap controller already holds is preferred; the fetch runs only when it has
    // none for this version.
    std::optional<ChangelogEntryModel> entry =
        appContainer().read<ControllerRoadmap>().changelogEntryForVersion(version);
    if (!entry)
        entry = co_await AppChangelogHelper::fetchChangelogForVersion(version);
    if (!entry || !self)
        co_return;
    // Looked up after the awaits, because the view on display may have changed while they were
    // suspended.
    QWidget *context = NavigationService::currentContext();
    if (!context)
        co_return;
    ChangelogContinueAction onSeen = [version]() -> QCoro::Task<void> {
        return appContainer().read<ControllerAppUpdate>().markChangelogSeen(version);
    };
    const ChangelogEntryModel shown = *entry;
    co_await AppChangelogHelper::showChangelogIfNeeded(context, shown, onSeen);
}

void AppUpdateGate::_maybeForceUpdateScreen()
{
    auto &navigator = appContainer().read<ControllerNavigator>();
    const QString top = navigator.currentRoute();
    if (top == AppRoute::oldAppVersionView)
        return;
    if (appContainer().read<ControllerAppUpdate>().phase() == AppUpdatePhase::idle)
        return;
    // The first view routes by itself once its start-up sequence is done.
    if (top == AppRoute::firstView)
        return;
    QWidget *context = NavigationService::currentContext();
    if (!context)
        return;
    navigator.goToOldAppVersionView(context);
}

} // namespace orvane
