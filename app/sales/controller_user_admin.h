#pragma once

#include "app/account/user_model.h"
#include "app/core/change_notifier.h"
#include "app/sales/user_admin_filters.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

class CRUDFirestore;
class ControllerAccount;
class DocumentStore;

// The administrators' user directory: every user record, narrowed by a
// search text and by whether a personal agent key is assigned, and the three
// actions on an account (ban, token balance, personal key). Rights are
// checked here for the directory's sake; the store's rules and the back end
// enforce them.
class ControllerUserAdmin : public ChangeNotifier {
    Q_OBJECT
public:
    struct Dependencies {
        // The signed-in administrator, told when an action changes its own
        // account. None: the process's account controller.
        ControllerAccount *account = nullptr;
        // The documents of one signed-in client; none: the process's.
        std::shared_ptr<DocumentStore> store;
    };

    ControllerUserAdmin();
    explicit ControllerUserAdmin(Dependencies dependencies);
    ~ControllerUserAdmin() override;

    const QList<UserModel> &users() const { return m_users; }
    const QString &query() const { return m_query; }
    UserAdminKeyFilter keyFilter() const { return m_keyFilter; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &errorText() const { return m_errorText; }

    QCoro::Task<void> loadUsers(bool force = false);
    QList<UserModel> visibleUsers() const;
    int withKeyCount() const;
    int withoutKeyCount() const;
    void setQuery(const QString &text);
    void setKeyFilter(UserAdminKeyFilter filter);

    // None on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> setBanned(bool banned, QString uid);
    QCoro::Task<std::optional<QString>> setTokenBalance(QString uid, UserAdminTokenMode mode, qint64 amount,
                                                        QString note);
    // True when the key was stored (removed).
    QCoro::Task<bool> setCursorApiKey(QString key, QString uid);
    QCoro::Task<bool> clearCursorApiKey(QString uid);

    // The signed-in user's role and id (member and empty without one).
    UserRole signedInRole() const;
    QString signedInUid() const;

private:
    struct ListedUserPatch {
        std::optional<qint64> tokenBalance;
        std::optional<bool> isBanned;
        // The key is never kept in the list, only its fingerprint.
        std::optional<QString> personalCursorApiKeyFingerprint;
        bool clearCursorKey = false;
        std::optional<QDateTime> updatedAt;
    };

    bool signedInIsAdministrator() const;
    QList<UserModel> queryMatchedUsers() const;
    QCoro::Task<bool> _writeCursorApiKey(QString key, QString uid);
    void _replaceListedUser(const QString &uid, const ListedUserPatch &patch);
    CRUDFirestore &documents();

    Dependencies m_deps;
    std::unique_ptr<CRUDFirestore> m_boundFirestore;
    QList<UserModel> m_users;
    QString m_query;
    UserAdminKeyFilter m_keyFilter = UserAdminKeyFilter::all;
    bool m_loading = false;
    std::optional<QString> m_errorText;
    // Loads finish in any order; only the newest one writes.
    quint64 m_loadSequence = 0;
};

} // namespace orvane
