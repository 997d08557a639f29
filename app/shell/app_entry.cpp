#include "app/shell/app_entry.h"

#include "app/account/google_sign_in_helper.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/core/errors.h"
#include "app/core/guarded_zone.h"
#include "app/core/log.h"
#include "app/core/log_masking.h"
#include "app/core/spawn.h"
#include "app/ide/controller_debug.h"
#include "app/ide/editor/scrivet_editor_warmup_helper.h"
#include "app/ide/scrivet_host_adapter.h"
#include "app/ide/workbench/app_window_close_steps.h"
#include "app/platform/app_terminator.h"
#include "app/platform/app_crash_report_helper.h"
#include "app/platform/app_process_exit_helper.h"
#include "app/platform/app_version.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/hosted/hosted_store_module.h"
#include "app/platform/desktop_window_helper.h"
#include "app/platform/font_configuration_prefetch.h"
#include "app/platform/analytics_helper.h"
#include "app/platform/app_instance_lock.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/local_store_errors.h"
#include "app/platform/orvane_desktop_chrome.h"
#include "app/platform/qt_window_manager.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/services.h"
#include "app/shell/app_auto_update_helper.h"
#include "app/shell/app_interaction_blocker.h"
#include "app/shell/app_launch_core_helper.h"
#include "app/shell/app_update_applier.h"
#include "app/shell/app_update_gate.h"
#include "app/shell/backend_start.h"
#include "app/shell/controller_first_view.h"
#include "app/shell/default_init_app_services.h"
#include "app/shell/feature_hooks.h"
#include "app/shell/init_app_helper.h"
#include "app/shell/memory_pressure_error_hooks.h"
#include "app/shell/memory_pressure_helper.h"
#include "app/shell/orvane_rezerer_app.h"
#include "app/shell/quit_after_pending_writes.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/theme_helper.h"
#include "scrivet/core/scrivet_host.h"

#include <QApplication>
#include <QMainWindow>
#include <QStandardPaths>

#include <memory>

namespace orvane {

namespace {

QCoro::Task<void> pauseWorkForMemoryPressure()
{
    try {
        // A running debug session is what holds the most memory; nothing
        // else needs to pause.
        ControllerDebug &debug = appContainer().read<ControllerDebug>();
        if (debug.isRunning()) {
            QCoro::Task<void> stopping = debug.stopDebug();
            co_await std::move(stopping);
        }
    } catch (...) {
        log(QStringLiteral("Memory pressure pause: ") + errorWithStack(errorText(std::current_exception())));
    }
    co_return;
}

QCoro::Task<void> initializeBackend()
{
    // The choice was made before any client (chooseBackend): a hosted back
    // end never falls back to the embedded store.
    if (BackendApp::isHosted()) {
        const std::optional<HostedBackendSettings> &settings = BackendStart::hostedSettings();
        if (settings) {
            // Every call carries the signed-in user's token; the service's
            // rules decide what it may do.
            BackendApp::installDocumentStore(HostedStoreModule::createDocumentStore(*settings, AuthClient::shared()));
            log(QStringLiteral("BackendApp: using the hosted document service at %1").arg(settings->firestoreHost));
        }
        co_return;
    }
    BackendApp::initialize();
    co_return;
}

AppLaunchCoreHelper::Steps launchCoreSteps()
{
    AppLaunchCoreHelper::Steps steps;
    steps.backendAppExists = [] { return BackendApp::isInitialized(); };
    steps.initializeBackend = [] { return initializeBackend(); };
    steps.installCrashReporting = [] { AppCrashReportHelper::install(); };
    steps.ensureGoogleSignIn = [] { return GoogleSignInHelper::ensureInitialized(); };
    steps.initLocalStorage = [] { return GetStorageHelper::instance().init(); };
    steps.startAnalytics = [] {
        spawn(AnalyticsHelper::initGoogleAnalytics(), QStringLiteral("AnalyticsHelper.initGoogleAnalytics"));
    };
    steps.preloadFonts = [] {
        spawn(ThemeHelper::instance().preloadFonts(), QStringLiteral("ThemeHelper.preloadFonts"));
        // Editor theme maps and the code font are ready before the first
        // editor opens; nothing waits for them.
        ScrivetEditorWarmupHelper::warmup();
    };
    return steps;
}

QCoro::Task<void> initWindow(WindowManager &manager)
{
    try {
        co_await DesktopWindowHelper::instance().init(manager);
    } catch (...) {
        log(QStringLiteral("DesktopWindowHelper.init: ") + errorWithStack(errorText(std::current_exception())));
    }
}

QCoro::Task<void> startLaunchCore()
{
    try {
        co_await AppLaunchCoreHelper::ensureReady();
    } catch (...) {
        log(QStringLiteral("AppLaunchCoreHelper.ensureReady: ") +
            errorWithStack(errorText(std::current_exception())));
    }
}

// Save failures are the boxes' own to log and report.
QCoro::Task<void> finishPendingWrites()
{
    // The streaming replies go first: their forced checkpoints write the
    // local transcripts, which the flush below completes.
    QCoro::Task<void> checkpoints = FeatureHooks::flushAssistantTranscriptsForExit();
    co_await std::move(checkpoints);
    co_await AiChatLocalTranscriptStore::instance().flushPending();
    (void)co_await GetStorageHelper::instance().flush();
}

void installCrashReporting()
{
    GuardedZone::setHandler(
        [](std::exception_ptr error, const QString &) { AppCrashReportHelper::reportZoneError(error); });
    AppCrashReportHelper::Hooks hooks;
    MemoryPressureErrorHooks::fillCrashReportHooks(hooks);
    hooks.isBackendInitialized = [] { return BackendApp::isInitialized(); };
    hooks.writeErrorLog = [](QString code, QString label, QString text, QString stack) {
        return CRUDFirestore::instance().exception(std::move(code), std::move(label), std::move(text),
                                                   std::move(stack));
    };
    AppCrashReportHelper::setHooks(hooks);
    Services::instance().setErrorLogWriter(hooks.writeErrorLog);
    LocalStoreErrors::setHandler(&MemoryPressureErrorHooks::handleLocalStoreError);
}

std::unique_ptr<QtWindowManager> &windowManagerSlot()
{
    static std::unique_ptr<QtWindowManager> manager;
    return manager;
}

std::unique_ptr<AppInstanceLock> &instanceLockSlot()
{
    static std::unique_ptr<AppInstanceLock> lock;
    return lock;
}

} // namespace

namespace {

void setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("OrvaneVivodur"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvaneVivodur"));
}

} // namespace

std::optional<int> AppEntry::runBeforeApplication(int argc, char **argv)
{
    installLogMasking();
    // Set first: the apply run finds the same settings and data folders.
    setIdentity();
    if (AppUpdateApplier::isApplyRun(argc, argv))
        return AppUpdateApplier::runApplyRun(argc, argv);
    return std::nullopt;
}

std::optional<int> AppEntry::chooseBackend() { return BackendStart::choose(&BackendStart::tellUser); }

void AppEntry::beginJoiningRunningInstance()
{
    auto &lock = instanceLockSlot();
    if (lock)
        return;
    setIdentity();
    lock = std::make_unique<AppInstanceLock>(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    lock->beginClaim();
}

std::optional<int> AppEntry::joinRunningInstance()
{
    beginJoiningRunningInstance();
    auto &lock = instanceLockSlot();
    const QString folder = lock->dataFolder();
    switch (lock->claim()) {
    case AppInstanceLock::Claim::first:
        return std::nullopt;
    case AppInstanceLock::Claim::handedOff:
        log(QStringLiteral("AppInstanceLock: the program already runs on %1; its window was brought forward")
                .arg(folder));
        lock.reset();
        return 0;
    case AppInstanceLock::Claim::unanswered:
        break;
    }
    log(QStringLiteral("AppInstanceLock: another program holds %1 and does not answer; not starting").arg(folder));
    lock.reset();
    return 1;
}

bool AppEntry::applyStagedUpdate() { return AppUpdateApplier::applyStagedAtStart(); }

void AppEntry::prepare(QApplication &app, const QStringList &arguments)
{
    Q_UNUSED(arguments)
    prefetchFontDatabase();
    setIdentity();
    QCoreApplication::setApplicationVersion(AppVersion::buildVersion());
    AppAutoUpdateHelper::installWhenEnabled();
    QGuiApplication::setApplicationDisplayName(OrvaneRezererApp::kTitle);

    installWiring();
    ThemeHelper::instance().applyTo(app);
    AppProcessExitHelper::install();
    MemoryPressureHelper::installImageCacheLimits();
}

void AppEntry::installWiring()
{
    // The zone's handler works from the first instruction; the framework
    // hooks follow with the launch core.
    installCrashReporting();
    FeatureHooks::install();
    installScrivetHost();
    InitAppHelper::install(std::make_unique<InitAppHelper>(DefaultInitAppServices::instance(),
                                                           appContainer().read<ControllerFirstView>()));
    AppLaunchCoreHelper::setSteps(launchCoreSteps());
}

QList<SlotState> AppEntry::wiring()
{
    QList<SlotState> wired = FeatureHooks::slotStates();
    wired += AppCrashReportHelper::hooks().slotStates();
    wired += AppLaunchCoreHelper::steps().slotStates();
    wired += QList<SlotState>{
        {QStringLiteral("GuardedZone.handler"), GuardedZone::hasHandler()},
        {QStringLiteral("LocalStoreErrors.handler"), LocalStoreErrors::hasHandler()},
        {QStringLiteral("Services.errorLogWriter"), bool(Services::instance().errorLogWriter())},
        {QStringLiteral("ScrivetHost.Hooks.reportCrash"), bool(ScrivetHost::hooks().reportCrash)},
        {QStringLiteral("InitAppHelper"), InitAppHelper::isInstalled()},
    };
    return wired;
}

QStringList AppEntry::emptyWiring()
{
    QStringList empty;
    for (const SlotState &slot : wiring()) {
        if (!slot.filled)
            empty.append(slot.name);
    }
    return empty;
}

QWidget *AppEntry::createRootView()
{
    // The root view is mounted before any slow work, so the first frame
    // never waits for the back end.
    auto *root = new OrvaneRezererApp();
    auto *messenger = new OrvaneScaffoldMessenger(root);
    auto *updateGate = new AppUpdateGate(messenger);
    DesktopWindowCloseRegistry::setNavigator(root->navigator());
    return new OrvaneDesktopChrome(new AppInteractionBlocker(updateGate));
}

void AppEntry::configureWindow(QMainWindow &window)
{
    auto &manager = windowManagerSlot();
    manager = std::make_unique<QtWindowManager>(&window);
    WindowManager::setCurrent(manager.get());
    // Owned by the manager: the gate lives exactly as long as the window's layer.
    new OrvaneDesktopWindowCloseGate(*manager, std::make_shared<AppWindowCloseSteps>(), AppTerminator::current(),
                                     appContainer().read<ControllerIdeSession>(), manager.get());
    // Answered only from here: a start that installs a staged update
    // launches the new version and ends, and the new version waits for the
    // lock instead of handing off to a program that is going away. A later
    // start keeps asking for a while, so the answer starts after the first
    // frame, which then does not wait for the socket's private folder to be
    // made and removed.
    if (instanceLockSlot()) {
        afterFrame(&window, [] {
            if (auto &lock = instanceLockSlot()) {
                lock->listen([] {
                    if (WindowManager *current = WindowManager::current())
                        DesktopWindowHelper::bringToFront(*current);
                });
            }
        });
    }
}

void AppEntry::showWindow(QMainWindow &)
{
    // The window is still unmapped here: its frame and state are set before
    // it is first shown. Hiding and re-flagging a window the window manager
    // is still reparenting could leave it withdrawn, with no window at all.
    if (auto &manager = windowManagerSlot())
        spawn(initWindow(*manager), QStringLiteral("DesktopWindowHelper.init"));
}

void AppEntry::windowShown(QMainWindow &window)
{
    DesktopWindowHelper::renderWindowWhenAsked(&window);

    MemoryPressureHelper::start([] { return pauseWorkForMemoryPressure(); });
    // Started after the first frame: a task runs eagerly up to its first
    // suspension, and the embedded back end opens its store without one.
    afterFrame(&window, [] { spawn(startLaunchCore(), QStringLiteral("AppLaunchCoreHelper.ensureReady")); });
}

int AppEntry::exec(QApplication &app)
{
    QuitAfterPendingWrites quitAfterWrites(app, [] { return finishPendingWrites(); });
    const int code = quitAfterWrites.exec();
    WindowManager::setCurrent(nullptr);
    windowManagerSlot().reset();
    // Pending writes are done: a later start may have the folder.
    instanceLockSlot().reset();
    return code;
}

} // namespace orvane
