/*
 * Keeps one cached user record, m_user, in step with the auth client, the user's Firestore
 * document and a local copy on disk. A Google sign-in passes from signInWithGoogle to afterSignIn,
 * which loads or creates the profile and then calls initSession; at start-up initSignIn restores
 * the local copy first and refreshes it from the server. initSession writes a fresh session id and
 * opens live watches, whose snapshots update m_user, notify listeners and sign this device out
 * when another session takes over. Since nearly all of this is asynchronous, two generation
 * counters let work that resumes late notice that its user or watch has gone. Sign-out therefore
 * cancels the streams before it clears any local state.
 */
#include "app/account/controller_account.h"

#include "app/account/account_hooks.h"
#include "app/account/account_profile_setup_helper.h"
#include "app/account/download_helper.h"
#include "app/account/google_sign_in_helper.h"
#include "app/account/windows_google_sign_in_helper.h"
#include "app/core/app_container.h"
#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/agent_key_record.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"
#include "app/platform/network_time_helper.h"
#include "app/platform/product_analytics_helper.h"
#include "app/remote/embedded_token_grant.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/services.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_modal_routes.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_user_copy.h"
#include "app/ui/task_progress.h"

#include <QUuid>

#include <cmath>

namespace orvane {

namespace {

// kSignInFailed serves failures while obtaining or using the credential; kCouldNotComplete serves
// failures after that, while the profile is being loaded or created.
const QString kSignInFailed = QStringLiteral("Sign-in failed. Please try again.");
const QString kCouldNotComplete = QStringLiteral("Could not complete sign-in. Check your connection and try again.");

QString trimmedOrEmpty(const std::optional<QString> &text) { return text ? text->trimmed() : QString(); }

QWidget *mountedNavigatorContext()
{
    QWidget *context = NavigationService::currentContext();
    return Navigator::isMounted(context) ? context : nullptr;
}

// Dialogs show the signed-in user's data and act for them: none outlives the
// session, newest first.
void closeSessionDialogs()
{
    // The list is taken once, before the first pop. Popping one route may close another that is
    // still in the list, so each is checked again before its own pop.
    QList<OrvaneModalRoute *> open = OrvaneModalRoutes::instance().open();
    while (!open.isEmpty()) {
        OrvaneModalRoute *top = open.takeLast();
        if (!top->isClosed())
            top->pop();
    }
}

// Tells a missing photoURL from an empty one: no key gives nullopt, while a key holding null or an
// empty text gives an empty string.
std::optional<QString> photoUrlOf(const QVariantMap &document)
{
    const QVariantMap provider = UserModel::_childMap(document, QStringLiteral("userProvider"));
    if (!provider.contains(QStringLiteral("photoURL")))
        return std::nullopt;
    return provider.value(QStringLiteral("photoURL")).toString();
}

QVariantMap googleMethodParams() { return QVariantMap{{QStringLiteral("method"), QStringLiteral("google")}}; }

} // namespace

// One shared set of optional callbacks through which other areas plug in. A hook may be unset, so
// callers here test it before calling.
AccountHooks &AccountHooks::installed()
{
    static AccountHooks hooks;
    return hooks;
}

// The default source runs the Windows Google sign-in; setCredentialSource replaces it. An empty
// credential from the source means the user cancelled, not that something failed.
ControllerAccount::ControllerAccount()
    : m_credentialSource([] { return WindowsGoogleSignInHelper::obtainFirebaseCredential(); })
{
}

// Drops a pending debounced write, whose callback would otherwise use this object after its
// destruction.
ControllerAccount::~ControllerAccount() { m_persistTimer.cancel(); }

// Changes memory and notifies, nothing more: the local copy, the user's document and the account
// hooks are left alone.
void ControllerAccount::setUser(std::optional<UserModel> user)
{
    m_user = std::move(user);
    notifyListeners();
}

// --- getters -------------------------------------------------------------------

bool ControllerAccount::isUserSignedIn() const
{
    // Needs both an auth user and a cached record with a non-anonymous provider; an exception from
    // any of these checks counts as not signed in.
    try {
        if (!AuthClient::instance().currentUser() || !m_user || !m_user->userProvider)
            return false;
        return !m_user->userProvider->isAnonymous;
    } catch (...) {
        return false;
    }
}

bool ControllerAccount::isUserGuest() const { return m_user && m_user->provider == QLatin1String("guest"); }

std::optional<QString> ControllerAccount::personalCursorApiKey() const
{
    if (!m_user || !personalCursorApiKeyIsSet(m_user->personalCursorApiKey))
        return std::nullopt;
    return m_user->personalCursorApiKey->trimmed();
}

// Limits the stored percentage to 0 through 90: -5 gives 0, 25 stays 25 and 95 gives 90. Without a
// user there is no discount.
int ControllerAccount::aiModelDiscountPercent() const
{
    if (!m_user || m_user->aiModelDiscountPercent <= 0)
        return 0;
    return std::min(m_user->aiModelDiscountPercent, 90);
}

bool ControllerAccount::canLoadExistingProject() const
{
    // Without a cached user the check falls back to the plain member role, as canDeleteProject
    // also does.
    return roleCanLoadExistingProject(m_user ? m_user->userRole : UserRole::member);
}

bool ControllerAccount::canDeleteProject() const
{
    return roleCanDeleteProject(m_user ? m_user->userRole : UserRole::member);
}

// --- start-up restore and sign-in ----------------------------------------------------

QCoro::Task<bool> ControllerAccount::_getUserModelStorage()
{
    try {
        auto &storage = GetStorageHelper::instance();
        const auto map = storage.isReady() ? storage.getUserModel() : std::nullopt;
        if (!map)
            co_return false;
        const QDateTime now = co_await NetworkTimeHelper::instance().nowUtc();
        m_user = UserModel::fromMap(std::nullopt, true, *map, now, std::nullopt);
        _syncAiSkillForUserRole();
        co_return true;
    } catch (...) {
        // A mistyped copy counts as none.
        log(QStringLiteral("ControllerAccount: unreadable local user copy: ") + errorText(std::current_exception()));
    }
    co_return false;
}

// The fallback when the server cannot be asked: the cached record stays in use, provided the auth
// client still has a user. It answers false without either of them, and then changes nothing.
bool ControllerAccount::_keepCachedSessionIfPresent()
{
    if (!m_user || !AuthClient::instance().currentUser())
        return false;
    _syncAiSkillForUserRole();
    notifyListeners();
    return true;
}

// Clears the record in memory and on disk together, so that a later start does not restore a user
// who is gone. Storage that is not ready is skipped.
void ControllerAccount::_clearLocalUser()
{
    m_user.reset();
    auto &storage = GetStorageHelper::instance();
    if (storage.isReady())
        storage.clearUserModel();
}

QCoro::Task<bool> ControllerAccount::initSignIn(bool isFirstSignIn)
{
    // Remembered before the first suspension. _cancelStreams raises the counter, so a sign-out
    // during the waits below makes the two values differ, and the loaded profile is dropped
    // instead of bringing the old user back.
    const quint64 generation = m_userGeneration;
    try {
        auto &auth = AuthClient::instance();
        if (!isFirstSignIn) {
            const bool restored = co_await _getUserModelStorage();
            if (!restored) {
                if (!m_user)
                    log(QStringLiteral("No local user copy found"));
                co_return false;
            }
            // An anonymous user is complete with the local copy, so no reload or server read
            // follows.
            if (m_user && m_user->userProvider && m_user->userProvider->isAnonymous) {
                log(QStringLiteral("Is Anonymous"));
                co_return true;
            }
            // Being offline is no reason to sign out: the restored record is kept and the start-up
            // succeeds without the timeouts below.
            if (auth.currentUser()) {
                const bool online = co_await Services::instance().checkInternetConnection();
                if (!online) {
                    log(QStringLiteral("No Internet"));
                    co_return true;
                }
            }
        }
        // A reload that fails or exceeds 10 seconds leaves this false, and the cached session is
        // used instead. The server read below has its own limit of 15 seconds with the same
        // fallback.
        bool reloaded = false;
        try {
            if (auth.currentUser()) {
                co_await withTimeout(auth.reload(), reloadTimeoutMs, QStringLiteral("reload"));
                reloaded = true;
            }
        } catch (...) {
            reloaded = false;
        }
        if (!reloaded)
            co_return _keepCachedSessionIfPresent();
        // Read again after the reload, since the state seen before the wait may no longer hold.
        const auto authUser = auth.currentUser();
        if (!authUser) {
            log(QStringLiteral("User do not exists"));
            _clearLocalUser();
            co_return false;
        }
        FirestoreDocumentRead read;
        try {
            read = co_await withTimeout(CRUDFirestore::instance().getDocumentFromServer(usersCollection, authUser->uid),
                                        serverReadTimeoutMs, QStringLiteral("Users read"));
        } catch (...) {
            co_return _keepCachedSessionIfPresent();
        }
        // A failed read says nothing about whether the profile exists, so the cached session
        // survives it. The local user is cleared further down, where the read succeeded but holds
        // no profile.
        if (read.status == FirestoreDocumentReadStatus::failed)
            co_return _keepCachedSessionIfPresent();
        if (!UserModel::hasFirestoreProfile(read.data)) {
            _clearLocalUser();
            log(QStringLiteral("User do not exists"));
            co_return false;
        }
        std::optional<QString> photoPath;
        if (auto photoUrl = photoUrlOf(*read.data))
            photoPath = co_await DownloadHelper::instance().downloadFile(*photoUrl);
        const QDateTime now = co_await NetworkTimeHelper::instance().nowUtc();
        // This check must follow the last wait before the assignment. The photo download and the
        // network time request both suspend, and a sign-out can happen during either.
        if (generation != m_userGeneration)
            co_return false; // signed out meanwhile
        m_user = UserModel::fromMap(authUser, false, *read.data, now, photoPath);
        // A first sign-in ends here after merging the profile into the document; it neither writes
        // the local copy nor notifies. afterSignIn carries on with the profile sync and the
        // routing.
        if (isFirstSignIn) {
            co_await CRUDFirestore::instance().setDocument(usersCollection, m_user->toFirestoreMap(), authUser->uid, true);
            co_return true;
        }
        const bool guest = m_user->provider == QLatin1String("guest");
        if (!guest) {
            co_await CRUDFirestore::instance().setDocument(usersCollection, m_user->toFirestoreMap(), authUser->uid, true);
            _writeLocalCopy();
        }
        log(QStringLiteral("Sign In Success"));
        if (!guest && (!m_user->userProvider || !m_user->userProvider->isAnonymous))
            co_await AccountProfileSetupHelper::syncUserModelFromAuth();
        _syncAiSkillForUserRole();
        notifyListeners();
        co_return true;
    } catch (...) {
        log(QStringLiteral("Sign In failed ") + errorText(std::current_exception()));
    }
    // Reached after an exception. An auth user together with a cached record still counts as
    // success; otherwise both local copies are cleared, so the caller never sees the error itself.
    if (_keepCachedSessionIfPresent())
        co_return true;
    _clearLocalUser();
    co_return false;
}

QCoro::Task<void> ControllerAccount::signInWithGoogle(QWidget *context)
{
    // The sign-in can take long enough for the screen to close. The QPointer turns null if the
    // widget is deleted, and the mounted check covers a widget that exists but is no longer shown
    // by the navigator.
    QPointer<QWidget> screen(context);
    m_isSigningIn = true;
    notifyListeners();
    try {
        const std::optional<GoogleAuthCredential> credential = co_await m_credentialSource();
        if (!credential) {
            log(QStringLiteral("Google sign-in cancelled."));
        } else {
            co_await AuthClient::instance().signInWithCredential(*credential);
            if (Navigator::isMounted(screen))
                co_await afterSignIn(screen);
        }
    } catch (const AuthClientError &error) {
        log(QStringLiteral("Google sign-in failed: ") + error.code());
        // The auth client's own message is shown after sanitizing; if nothing but blanks remains,
        // the general text takes its place.
        const QString message = OrvaneUserCopy::sanitize(error.message()).trimmed();
        _showSignInError(screen, message.isEmpty() ? kSignInFailed : message);
    } catch (...) {
        log(QStringLiteral("Google sign-in failed: ") + errorText(std::current_exception()));
        _showSignInError(screen, kSignInFailed);
    }
    // Reached on success, cancellation and failure alike, because both handlers fall through to
    // here. Returning early from the block above would leave isSigningIn set.
    m_isSigningIn = false;
    notifyListeners();
}

void ControllerAccount::_showSignInError(QWidget *context, const QString &message)
{
    if (!Navigator::isMounted(context))
        return;
    if (auto *messenger = OrvaneScaffoldMessenger::of(context)) {
        SnackBarRequest request;
        request.content = message;
        messenger->showSnackBar(request);
    }
}

// Decides between sign-in and sign-up by whether the server holds a profile. It handles its own
// exceptions, so a failure here shows kCouldNotComplete and does not reach the handlers in
// signInWithGoogle.
QCoro::Task<void> ControllerAccount::afterSignIn(QWidget *context)
{
    QPointer<QWidget> screen(context);
    try {
        // The stored copy may belong to the previous user, so it goes before anything is loaded
        // for the new one.
        auto &storage = GetStorageHelper::instance();
        if (storage.isReady())
            storage.clearUserModel();
        log(QStringLiteral("Not Guest"));
        const auto authUser = AuthClient::instance().currentUser();
        if (!authUser) {
            log(QStringLiteral("Sign In failed"));
            co_return;
        }
        const FirestoreDocumentRead read = co_await withTimeout(
            CRUDFirestore::instance().getDocumentFromServer(usersCollection, authUser->uid), serverReadTimeoutMs,
            QStringLiteral("Users read"));
        // Stops before the choice below: a failed read treated as a missing profile would send an
        // existing user down the sign-up path.
        if (read.status == FirestoreDocumentReadStatus::failed) {
            log(QStringLiteral("Sign In failed: Users profile read failed"));
            _showSignInError(screen, kCouldNotComplete);
            co_return;
        }
        auto &analytics = appContainer().read<ProductAnalyticsHelper>();
        if (UserModel::hasFirestoreProfile(read.data)) {
            log(QStringLiteral("SIGN IN"));
            analytics.logEvent(QStringLiteral("login"), googleMethodParams());
            co_await initSignIn(true);
        } else {
            log(QStringLiteral("SIGNUP"));
            analytics.logEvent(QStringLiteral("sign_up"), googleMethodParams());
            co_await _signUpCurrentUser();
        }
        if (!Navigator::isMounted(screen))
            co_return;
        log(QStringLiteral("After Sign In Success"));
        co_await AccountProfileSetupHelper::syncUserModelFromAuth();
        if (!Navigator::isMounted(screen))
            co_return;
        // The home screen appears before initSession writes the session id, so the user does not
        // wait for that write. A screen closed during the steps above ends the flow earlier,
        // without a session being started.
        AccountProfileSetupHelper::routeSignedInHome(screen);
        co_await initSession();
        // Spawned rather than awaited: the sign-in does not wait for the settings, and their
        // failure does not reach the handler below.
        if (const auto &hydrate = AccountHooks::installed().hydrateIdeSettings)
            spawn(hydrate(), QStringLiteral("hydrateIdeSettings"));
    } catch (...) {
        log(QStringLiteral("Sign In failed ") + errorText(std::current_exception()));
        _showSignInError(screen, kCouldNotComplete);
    }
}

// Builds the new record from the auth user and creates the document. m_user is set after the
// create has returned, so an exception on the way leaves the cached record as it was.
QCoro::Task<void> ControllerAccount::_signUpCurrentUser()
{
    const auto authUser = AuthClient::instance().currentUser();
    if (!authUser)
        co_return;
    std::optional<QString> photoPath;
    if (!authUser->photoUrl.trimmed().isEmpty())
        photoPath = co_await DownloadHelper::instance().downloadFile(authUser->photoUrl);
    const QDateTime now = co_await NetworkTimeHelper::instance().nowUtc();
    UserModel user = UserModel::signUp(*authUser, now, photoPath);
    // Only where no document is: a record that exists (also one whose read
    // was refused) continues as a sign-in and is never overwritten.
    QVariantMap document = user.toFirestoreMap();
    // These keys are removed from the uploaded map alone; the UserModel kept in m_user is
    // unchanged. Removing a key the map lacks does nothing.
    for (const char *legacy : {"companyName", "city", "country", "jobTitle", "profileComplete"})
        document.remove(QLatin1String(legacy));
    const FirestoreCreateOutcome outcome =
        co_await CRUDFirestore::instance().createDocumentIfAbsent(document, usersCollection, authUser->uid);
    if (outcome == FirestoreCreateOutcome::alreadyExists) {
        log(QStringLiteral("SIGNUP: record exists, signing in"));
        co_await initSignIn(true);
        co_return;
    }
    m_user = std::move(user);
    _writeLocalCopy();
    _syncAiSkillForUserRole();
}

// --- sign-out and appliers ---------------------------------------------------------

QCoro::Task<void> ControllerAccount::_cancelStreams()
{
    // Raised before the first wait, so an initSignIn that resumes while the streams are being
    // cancelled already sees the new value.
    ++m_userGeneration;
    co_await cancelStreamUser();
    if (const auto &cancel = AccountHooks::installed().cancelUserStreams)
        co_await cancel();
}

// Clears everything tied to the user, and expects the streams to be cancelled already. A failing
// auth sign-out is logged and passed over, so the local state is still cleared.
QCoro::Task<void> ControllerAccount::_signOutLocally()
{
    try {
        co_await AuthClient::instance().signOut();
    } catch (...) {
        log(QStringLiteral("signOut: ") + errorText(std::current_exception()));
    }
    co_await GoogleSignInHelper::signOutSilently();
    m_sessionConfirmed = false;
    // The balance stamp and the photo URL belong to the old account. Left in place, the stamp
    // could make the next user's snapshots look outdated, and an equal URL would skip that user's
    // photo download.
    m_localTokenBalanceUpdatedAt.reset();
    m_lastPhotoUrl.reset();
    _clearLocalUser();
    appContainer().read<ProductAnalyticsHelper>().setUserId(std::nullopt);
    // Runs after m_user is reset, so the hook works on the signed-out state.
    _syncAiSkillForUserRole();
}

QCoro::Task<void> ControllerAccount::signOut(bool navigateToMultiAccount)
{
    co_await _cancelStreams();
    co_await _signOutLocally();
    // Dialogs close before the navigation below, so none is left lying over the sign-in or
    // multi-account view.
    closeSessionDialogs();
    if (QWidget *context = mountedNavigatorContext()) {
        auto &navigation = appContainer().read<ControllerNavigator>();
        if (navigateToMultiAccount)
            navigation.goToMultiAccountView(context);
        else
            navigation.goToSignInView(context);
    }
}

QCoro::Task<void> ControllerAccount::deleteAccount(QWidget *context, QList<DeleteAccountProjectCleanup> cleanups)
{
    appContainer().read<ControllerNavigator>().goToSignInView(context);
    // The watches end before any data is deleted, so no snapshot caused by the deletion is applied
    // to m_user.
    co_await _cancelStreams();
    const AccountHooks &hooks = AccountHooks::installed();
    const QList<AccountProjectRef> projects = hooks.loadedProjects ? hooks.loadedProjects() : QList<AccountProjectRef>();
    std::exception_ptr projectsFailure;
    if (!projects.isEmpty()) {
        // Choices are keyed by project id; if an id occurs twice, the later entry replaces the
        // earlier one.
        QMap<QString, DeleteAccountProjectCleanup> choices;
        for (const DeleteAccountProjectCleanup &cleanup : cleanups)
            choices.insert(cleanup.projectId, cleanup);
        // The hook is looked up when the task runs. A missing hook throws, which counts as a
        // failed project deletion and so keeps the user's document.
        std::function<QCoro::Task<void>()> deleteProjects = [choices]() -> QCoro::Task<void> {
            const auto &remove = AccountHooks::installed().deleteAllUserProjects;
            if (!remove)
                throw OrvaneError(QStringLiteral("Project deletion is not available on this installation."));
            co_await remove(choices);
        };
        try {
            const QString title = QStringLiteral("Deleting projects…");
            QCoro::Task<void> running = appContainer().port<TaskProgress>().run(
                deleteProjects, title, [] { return QStringLiteral("Projects deleted"); },
                [](std::exception_ptr) { return QStringLiteral("Could not delete all projects"); });
            co_await std::move(running);
        } catch (...) {
            projectsFailure = std::current_exception();
            log(QStringLiteral("deleteAccount: ") + errorText(projectsFailure));
        }
        if (const auto &cancelSearch = AccountHooks::installed().cancelDashboardSearch)
            cancelSearch();
    }
    // After a failed project deletion the document stays, so that signing in
    // again finds the remaining projects and can retry; the local sign-out
    // still happens, or the user would stay signed in behind the sign-in
    // screen.
    if (!projectsFailure) {
        // The uid comes from the auth client, so both deletions have to run before _signOutLocally
        // ends that session.
        if (const auto authUser = AuthClient::instance().currentUser()) {
            const QString uid = authUser->uid;
            const QString userField = QStringLiteral("userUid");
            co_await CRUDFirestore::instance().deleteDocumentsWhere(transactionHistoryCollection, userField, uid);
            co_await CRUDFirestore::instance().deleteDocument(usersCollection, uid);
        }
    }
    co_await _signOutLocally();
    if (projectsFailure)
        std::rethrow_exception(projectsFailure);
}

void ControllerAccount::applyTokenBalance(qint64 balance)
{
    if (!m_user || m_user->tokenBalance == balance)
        return;
    m_user->tokenBalance = balance;
    // The stamp protects the local value from snapshots still on their way. With 450 applied at
    // 12:00:05, a snapshot updated at 12:00:03 that says 500 keeps 450; one updated at 12:00:08
    // that says 430 is taken. An unchanged balance returns above and leaves the stamp alone.
    m_localTokenBalanceUpdatedAt = Clock::instance().now();
    _writeLocalCopy();
    notifyListeners();
}

// Routing works both ways: a ban opens the banned view, and lifting it leaves that view for the
// dashboard.
void ControllerAccount::applyBannedFromAdmin(bool banned)
{
    if (!m_user || m_user->isBanned == banned)
        return;
    m_user->isBanned = banned;
    _writeLocalCopy();
    notifyListeners();
    _routeBannedIfNeeded();
}

void ControllerAccount::applyCursorApiKeyFromAdmin(const QString &key)
{
    if (!m_user)
        return;
    const QString before = trimmedOrEmpty(m_user->personalCursorApiKey);
    const QString trimmed = key.trimmed();
    // A blank key is stored as no key, so an empty string never stands for a set one.
    m_user->personalCursorApiKey = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    // m_agentKey must change too, because _onUserSnapshot copies it over the key in the record;
    // the next user snapshot would otherwise bring the old key back.
    m_agentKey = m_user->personalCursorApiKey;
    _writeLocalCopy();
    notifyListeners();
    // Compared after trimming, so a change in surrounding blanks does not trigger the hook.
    if (before != trimmed) {
        if (const auto &hook = AccountHooks::installed().onPersonalCursorApiKeyUpdated)
            hook();
    }
}

// --- local copy ------------------------------------------------------------------

void ControllerAccount::_writeLocalCopy()
{
    auto &storage = GetStorageHelper::instance();
    if (m_user && storage.isReady())
        storage.setUserModel(m_user->toMap(true));
}

void ControllerAccount::persistUser()
{
    _writeLocalCopy();
    notifyListeners();
}

QCoro::Task<void> ControllerAccount::persistUserDocument()
{
    if (!m_user || !m_user->userProvider || m_user->userProvider->uid.isEmpty())
        co_return;
    // Copied before the wait, as m_user may be replaced or reset during it. The local copy is
    // written after the document, so a write that throws leaves the local copy untouched.
    const QString uid = m_user->userProvider->uid;
    co_await CRUDFirestore::instance().setDocument(usersCollection, m_user->toFirestoreMap(), uid, true);
    _writeLocalCopy();
}

// Joins bursts of snapshots into one disk write, 400 ms after the last. Calls at 0, 200 and 350 ms
// give a single write at 750 ms, holding whatever m_user is at that moment.
void ControllerAccount::_scheduleUserModelPersist()
{
    m_persistTimer.cancel();
    m_persistTimer = Clock::instance().singleShot(persistDebounceMs, this, [this] { _writeLocalCopy(); });
}

void ControllerAccount::_syncAiSkillForUserRole()
{
    if (const auto &hook = AccountHooks::installed().reconcileSkillForAccount)
        hook();
}

// --- one active session ----------------------------------------------------------

QCoro::Task<void> ControllerAccount::initSession()
{
    const auto authUser = AuthClient::instance().currentUser();
    if (!authUser)
        co_return;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_sessionId = id;
    m_sessionConfirmed = false;
    appContainer().read<ProductAnalyticsHelper>().setUserId(authUser->uid);
    co_await _setSessionId(id);
    _streamUser(id);
    if (const auto &start = AccountHooks::installed().startUnreadBadgeWatches)
        start();
}

QCoro::Task<void> ControllerAccount::_setSessionId(QString id)
{
    if (m_user)
        m_user->sessionId = id;
    // The old watch compares against the previous id. It has to end before the new id is written,
    // or it could take this session's own id for a foreign one and sign the user out.
    co_await cancelStreamUser();
    const auto authUser = AuthClient::instance().currentUser();
    if (!authUser)
        co_return;
    // A merge of this single field, which leaves the rest of the document as it is.
    QVariantMap session;
    session.insert(QStringLiteral("sessionId"), id);
    co_await CRUDFirestore::instance().setDocument(usersCollection, session, authUser->uid, true);
}

void ControllerAccount::_streamUser(const QString &id)
{
    // cancelStreamUser never suspends and a QCoro task starts running when called, so the old
    // watches are gone before the new ones are assigned below. A wait added inside it could let it
    // cancel the new subscriptions instead.
    spawn(cancelStreamUser(), QStringLiteral("cancelStreamUser"));
    const auto authUser = AuthClient::instance().currentUser();
    if (!authUser)
        return;
    _streamAgentKey(authUser->uid);
    // The callbacks can fire after the controller is gone; the QPointer lets them do nothing then.
    // The id is captured by value, so each watch keeps comparing with the session it was opened
    // for.
    QPointer<ControllerAccount> self(this);
    m_userSubscription = CRUDFirestore::instance().streamDocument(
        usersCollection, authUser->uid,
        [self, id](const QVariantMap &map) {
            if (self)
                spawn(self->_onUserSnapshot(map, id), QStringLiteral("ControllerAccount._streamUser"));
        },
        [](const StoreError &error) { log(QStringLiteral("ControllerAccount._streamUser: ") + errorText(error)); });
}

void ControllerAccount::_streamAgentKey(const QString &uid)
{
    QPointer<ControllerAccount> self(this);
    m_agentKeySubscription = CRUDFirestore::instance().streamDocument(
        AgentKeyRecord::collectionPath(uid), AgentKeyRecord::recordId,
        [self](const QVariantMap &record) {
            if (self)
                self->_onAgentKeySnapshot(record);
        },
        [](const StoreError &error) { log(QStringLiteral("ControllerAccount._streamAgentKey: ") + errorText(error)); });
}

void ControllerAccount::_onAgentKeySnapshot(const QVariantMap &record)
{
    // Stored even without a cached user, so that the next user snapshot can put it into the
    // record. When the record already holds the same key, nothing is persisted or announced.
    m_agentKey = AgentKeyRecord::keyOf(record);
    if (!m_user || trimmedOrEmpty(m_user->personalCursorApiKey) == m_agentKey.value_or(QString()))
        return;
    m_user->personalCursorApiKey = m_agentKey;
    _scheduleUserModelPersist();
    notifyListeners();
    if (const auto &hook = AccountHooks::installed().onPersonalCursorApiKeyUpdated)
        hook();
}

// Map and id are taken by value because the coroutine may suspend for a photo download, after the
// callback's own references have ended.
QCoro::Task<void> ControllerAccount::_onUserSnapshot(QVariantMap map, QString ownId)
{
    QPointer<ControllerAccount> self(this);
    // Each snapshot takes a new number, so one held up by a slow download finds a higher number
    // afterwards and gives way to the newer snapshot. cancelStreamUser raises it for the same
    // effect.
    const quint64 generation = ++m_userStreamGeneration;
    try {
        if (map.isEmpty())
            co_return;
        // The embedded ledger's starting balance, granted the first time a
        // record without one is read; the grant arrives as the next snapshot.
        if (!map.contains(QStringLiteral("tokenBalance")) && EmbeddedTokenGrant::ledgerIsEmbedded()) {
            if (const auto authUser = AuthClient::instance().currentUser())
                spawn(EmbeddedTokenGrant::ensureGranted(authUser->uid), QStringLiteral("EmbeddedTokenGrant.ensureGranted"));
        }
        // A missing or null id becomes nullopt, which neither confirms this session nor counts as
        // another one.
        const std::optional<QString> documentId =
            map.value(QStringLiteral("sessionId")).isNull()
                ? std::nullopt
                : std::optional<QString>(map.value(QStringLiteral("sessionId")).toString());
        if (documentId == ownId)
            m_sessionConfirmed = true;
        // Until the own id has been seen, a foreign id may simply be the old value. With own id B,
        // a first snapshot showing A is ignored, B confirms the session, and a later C signs this
        // device out. Profile data also waits for the confirmation.
        if (!m_sessionConfirmed)
            co_return;
        if (_isMultiAccount(ownId, documentId)) {
            co_await signOut(true);
            co_return;
        }
        std::optional<QString> photoPath = m_user && m_user->userProvider ? m_user->userProvider->photoPath : std::nullopt;
        const std::optional<QString> photoUrl = photoUrlOf(map);
        if (photoUrl && !photoUrl->isEmpty()) {
            // The photo is fetched when its URL changes; otherwise the path already in the record
            // is reused. The URL is remembered after the download, so one that throws is tried
            // again with the next snapshot.
            if (photoUrl != m_lastPhotoUrl) {
                photoPath = co_await DownloadHelper::instance().downloadFile(*photoUrl);
                if (!self)
                    co_return;
                m_lastPhotoUrl = photoUrl;
            }
        } else {
            m_lastPhotoUrl.reset();
        }
        const QDateTime now = Clock::instance().now();
        // Checked after the possible download and before m_user is touched, so an outdated or
        // cancelled snapshot changes nothing in the record.
        if (generation != m_userStreamGeneration)
            co_return;
        const auto authUser = AuthClient::instance().currentUser();
        if (!authUser)
            co_return;
        UserModel next = UserModel::fromMap(authUser, false, map, now, photoPath);
        // The key is the private record's, whatever an older record still holds.
        next.personalCursorApiKey = m_agentKey;
        if (m_user) {
            // An outdated snapshot loses its balance alone; its other fields still apply. A newer
            // one with a different balance moves the stamp to its own update time, which then
            // guards against older snapshots.
            if (snapshotRollsBackLocalTokenBalance(m_localTokenBalanceUpdatedAt, next.updatedAt))
                next.tokenBalance = m_user->tokenBalance;
            else if (next.tokenBalance != m_user->tokenBalance)
                m_localTokenBalanceUpdatedAt = next.updatedAt.toUTC();
            // Ends without a write or notification when nothing in the compared fields changed,
            // which spares listeners needless refreshes.
            if (_userSnapshotUiEquivalent(*m_user, next))
                co_return;
        }
        // Both keys are read before the move replaces the old record. If _onAgentKeySnapshot has
        // already put the key into m_user, they are equal here and the hook does not run a second
        // time.
        const QString oldKey = m_user ? trimmedOrEmpty(m_user->personalCursorApiKey) : QString();
        const QString newKey = trimmedOrEmpty(next.personalCursorApiKey);
        m_user = std::move(next);
        _scheduleUserModelPersist();
        _syncAiSkillForUserRole();
        notifyListeners();
        if (oldKey != newKey) {
            if (const auto &hook = AccountHooks::installed().onPersonalCursorApiKeyUpdated)
                hook();
        }
        _routeBannedIfNeeded();
    } catch (...) {
        log(QStringLiteral("ControllerAccount._streamUser: ") + errorText(std::current_exception()));
    }
}

bool ControllerAccount::_isMultiAccount(const QString &ownId, const std::optional<QString> &documentId)
{
    return documentId.has_value() && *documentId != ownId;
}

// True when the snapshot is not strictly newer than the local stamp. Equal times count as a
// rollback, so the local balance wins a tie; without a stamp there is nothing to protect.
bool ControllerAccount::snapshotRollsBackLocalTokenBalance(const std::optional<QDateTime> &stamp,
                                                           const QDateTime &snapshotUpdatedAt)
{
    if (!stamp)
        return false;
    return !(snapshotUpdatedAt > *stamp);
}

// Compares a chosen set of fields. A difference in any other field does not make a snapshot count
// as changed, so a field that must reach m_user by itself has to be added here.
bool ControllerAccount::_userSnapshotUiEquivalent(const UserModel &cached, const UserModel &next)
{
    // A record without a provider yields nullopt, so two such records compare equal while a
    // missing provider differs from one with an empty text.
    auto field = [](const UserModel &user, auto member) {
        return user.userProvider ? std::optional((*user.userProvider).*member) : std::nullopt;
    };
    // A NaN on either side counts as a change, so such a snapshot is applied rather than skipped.
    const bool earningsEqual = !std::isnan(cached.marketplaceEarningsUsd) && !std::isnan(next.marketplaceEarningsUsd) &&
                               cached.marketplaceEarningsUsd == next.marketplaceEarningsUsd;
    return cached.tokenBalance == next.tokenBalance && cached.userRole == next.userRole &&
           field(cached, &UserProvider::displayName) == field(next, &UserProvider::displayName) &&
           field(cached, &UserProvider::photoURL) == field(next, &UserProvider::photoURL) &&
           field(cached, &UserProvider::photoPath) == field(next, &UserProvider::photoPath) &&
           cached.personalCursorApiKey == next.personalCursorApiKey && cached.isBanned == next.isBanned &&
           earningsEqual && cached.aiAccessExpiresAt == next.aiAccessExpiresAt && cached.complete == next.complete &&
           cached.composerSettings == next.composerSettings;
}

QCoro::Task<void> ControllerAccount::cancelStreamUser()
{
    // Raising the counter comes first, so a snapshot handler waiting on a download drops its
    // result. The pending local write is cancelled along with the watches.
    ++m_userStreamGeneration;
    m_persistTimer.cancel();
    if (m_userSubscription) {
        m_userSubscription->cancel();
        m_userSubscription.reset();
    }
    if (m_agentKeySubscription) {
        m_agentKeySubscription->cancel();
        m_agentKeySubscription.reset();
    }
    // The key belongs to the watched user and must not be copied into the record of the next one.
    m_agentKey.reset();
    co_return;
}

void ControllerAccount::dispose()
{
    spawn(cancelStreamUser(), QStringLiteral("cancelStreamUser"));
}

void ControllerAccount::_routeBannedIfNeeded()
{
    QWidget *context = mountedNavigatorContext();
    if (!context)
        return;
    auto &navigation = appContainer().read<ControllerNavigator>();
    // No user counts as not banned. Navigation happens when the ban state and the current route
    // disagree, so repeated calls with an unchanged state do not open the view again.
    const bool banned = m_user && m_user->isBanned;
    const QString current = navigation.currentRoute();
    if (banned && current != QLatin1String("/AccountBannedView"))
        navigation.goToAccountBannedView(context);
    else if (!banned && current == QLatin1String("/AccountBannedView"))
        navigation.goToDashboardView(context);
}

} // namespace orvane
