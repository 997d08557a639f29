#pragma once

#include "app/platform/backend/store_access_rules.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace orvane {

// What the store's write and read rules ask of a document's fields and of
// the caller's own records. Roles are read as the program reads them:
// lower-cased, not trimmed.
namespace StoreRuleValues {

QString text(const std::optional<QVariantMap> &map, const QString &key);
QStringList list(const std::optional<QVariantMap> &map, const QString &key);
QString storedRole(const std::optional<QVariantMap> &userRecord);
QString userRecordPath(const QString &uid);

// dev, admin and superadmin.
bool isSupportStaffRole(const QString &role);
// admin and superadmin.
bool isAdministratorRole(const QString &role);
// Every role above a plain user's: staff of support, accounts and sales.
bool isStaffRole(const QString &role);
// Who sees every user's money: the accountants and the administrators.
bool isAccountingRole(const QString &role);

// The segments of a path against a pattern whose "*" stands for any one segment.
bool pathIs(const QStringList &segments, const QStringList &pattern);
QStringList splitPath(const QString &path);

} // namespace StoreRuleValues

// One signed-in caller as the rules see it, for one commit, read or query:
// its role and the projects and tickets asked about are read once.
class StoreRuleContext {
public:
    StoreRuleContext(StoreCaller caller, StoreAccessRules::Reader read);

    const QString &uid() const { return m_caller.uid; }
    const StoreCaller &caller() const { return m_caller; }
    const QString &role();

    // Support staff by the caller's own user record.
    bool isStaff();
    bool isAdministrator();

    std::optional<QVariantMap> project(const QString &projectId);
    bool ownsProject(const QString &projectId);
    bool isMemberOf(const std::optional<QVariantMap> &project) const;
    // The invitation is addressed to the caller: by its invitee id when it
    // names one, else by the sign-in credential's e-mail.
    bool isInvitee(const std::optional<QVariantMap> &invitation) const;
    // The credential's e-mail, trimmed and lower-cased; empty when it has none.
    QString credentialEmail() const;
    QString ticketOwner(const QString &ticketId);

    std::optional<QVariantMap> read(const QString &path) { return m_read(path); }

    // The commit being checked, so that a rule may ask how the commit as a
    // whole leaves another document (records that must agree are written
    // together or not at all).
    void setCommit(const std::vector<StoreAccessRules::Change> *changes) { m_commit = changes; }
    // A document as the commit leaves it: its change, else as stored.
    std::optional<QVariantMap> readAfter(const QString &path);

private:
    StoreCaller m_caller;
    StoreAccessRules::Reader m_read;
    const std::vector<StoreAccessRules::Change> *m_commit = nullptr;
    std::optional<QString> m_role;
    QHash<QString, std::optional<QVariantMap>> m_projects;
    QHash<QString, QString> m_ticketOwners;
};

} // namespace orvane
