#pragma once

#include "app/account/delete_account_project_cleanup.h"
#include "app/account/user_model.h"
#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/core/subscription.h"
#include "app/platform/google_auth_credential.h"

#include <QDateTime>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace orvane {

// The observable controller of the signed-in account: the one cached record
// every area reads, sign-in, sign-up and sign-out, the appliers through which
// other areas push changes in, and the live watch of the user's document that
// keeps one active session per account.
class ControllerAccount : public ChangeNotifier {
    Q_OBJECT
public:
    using CredentialSource = std::function<QCoro::Task<std::optional<GoogleAuthCredential>>()>;

    static constexpr qint64 reloadTimeoutMs = 10000;
    static constexpr qint64 serverReadTimeoutMs = 15000;
    static constexpr qint64 persistDebounceMs = 400;
    static inline const QString usersCollection = QStringLiteral("Users");

    ControllerAccount();
    ~ControllerAccount() override;

    const std::optional<UserModel> &user() const { return m_user; }
    // The cached record for the profile operations to edit; nullptr without one.
    UserModel *mutableUser() { return m_user ? &*m_user : nullptr; }
    // Replaces the cached record and notifies (tests and staff tools).
    void setUser(std::optional<UserModel> user);
    bool isSigningIn() const { return m_isSigningIn; }

    bool isUserSignedIn() const;
    bool isUserGuest() const;
    bool isUserNotSignedIn() const { return !isUserSignedIn() || isUserGuest(); }
    bool isUserSignedInOrGuest() const { return isUserSignedIn() || isUserGuest(); }
    std::optional<QString> personalCursorApiKey() const;
    int aiModelDiscountPercent() const;
    bool canLoadExistingProject() const;
    bool canDeleteProject() const;

    // Restores (at start-up) or loads (after a sign-in) the signed-in user.
    // Never fails; true when a user is in place afterwards.
    QCoro::Task<bool> initSignIn(bool isFirstSignIn = false);
    QCoro::Task<void> signInWithGoogle(QWidget *context);
    QCoro::Task<void> afterSignIn(QWidget *context);
    QCoro::Task<void> signOut(bool navigateToMultiAccount = false);
    // Shows the sign-in screen at once, deletes the projects under the task
    // progress, then the user's transaction history and document, and signs
    // out. A failed project deletion keeps the user's document (so a later
    // sign-in can retry), still signs out locally and then fails with the
    // projects' error.
    QCoro::Task<void> deleteAccount(QWidget *context, QList<DeleteAccountProjectCleanup> cleanups);
    static inline const QString transactionHistoryCollection = QStringLiteral("Billing/commerce/TransactionHistory");

    void applyTokenBalance(qint64 balance);
    void applyBannedFromAdmin(bool banned);
    void applyCursorApiKeyFromAdmin(const QString &key);

    // One active session per account: a fresh session id in the user's
    // document and a live watch of it.
    QCoro::Task<void> initSession();
    QCoro::Task<void> cancelStreamUser();
    void dispose();

    // Writes the record to the local copy at once and notifies.
    void persistUser();
    // Merges the client-owned fields into the user's document, then writes
    // the local copy.
    QCoro::Task<void> persistUserDocument();

    static bool _isMultiAccount(const QString &ownId, const std::optional<QString> &documentId);
    static bool snapshotRollsBackLocalTokenBalance(const std::optional<QDateTime> &stamp,
                                                   const QDateTime &snapshotUpdatedAt);
    static bool _userSnapshotUiEquivalent(const UserModel &cached, const UserModel &next);

    const QString &sessionId() const { return m_sessionId; }
    bool sessionConfirmed() const { return m_sessionConfirmed; }
    // Where the desktop Google credential comes from (tests replace it).
    void setCredentialSource(CredentialSource source) { m_credentialSource = std::move(source); }

private:
    QCoro::Task<bool> _getUserModelStorage();
    bool _keepCachedSessionIfPresent();
    void _clearLocalUser();
    QCoro::Task<void> _signUpCurrentUser();
    QCoro::Task<void> _cancelStreams();
    QCoro::Task<void> _signOutLocally();
    void _showSignInError(QWidget *context, const QString &message);
    void _scheduleUserModelPersist();
    void _writeLocalCopy();
    void _syncAiSkillForUserRole();
    QCoro::Task<void> _setSessionId(QString id);
    void _streamUser(const QString &id);
    QCoro::Task<void> _onUserSnapshot(QVariantMap map, QString ownId);
    void _streamAgentKey(const QString &uid);
    void _onAgentKeySnapshot(const QVariantMap &record);
    void _routeBannedIfNeeded();

    std::optional<UserModel> m_user;
    bool m_isSigningIn = false;
    QString m_sessionId;
    bool m_sessionConfirmed = false;
    std::optional<Subscription> m_userSubscription;
    // The user's private record, where its agent key lives; the key is kept
    // here between snapshots of the user record, which never carries it.
    std::optional<Subscription> m_agentKeySubscription;
    std::optional<QString> m_agentKey;
    quint64 m_userStreamGeneration = 0;
    // Bumped on sign-out: work started for the previous user drops itself.
    quint64 m_userGeneration = 0;
    std::optional<QDateTime> m_localTokenBalanceUpdatedAt;
    std::optional<QString> m_lastPhotoUrl;
    TimerHandle m_persistTimer;
    CredentialSource m_credentialSource;
};

} // namespace orvane
