/*
 * Supplies the facts that access rules are judged by: the caller's identity, stored role, projects
 * and ticket owners. The value helpers turn missing data into empty results, and the context
 * fetches records through the reader it was given. Role, projects and ticket owners are kept after
 * the first read, so a context answers from one state and should not outlive the decision it
 * serves.
 */
#include "app/platform/backend/store_rule_context.h"

#include "app/platform/app_constant.h"

#include <algorithm>

namespace orvane {

namespace StoreRuleValues {

// A missing map, a missing key and a value that is not text all give an empty string. Code that
// compares two such results must rule out empty first.
QString text(const std::optional<QVariantMap> &map, const QString &key)
{
    if (!map)
        return QString();
    const QVariant value = map->value(key);
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

QStringList list(const std::optional<QVariantMap> &map, const QString &key)
{
    QStringList out;
    if (!map)
        return out;
    for (const QVariant &value : map->value(key).toList())
        out.append(value.toString());
    return out;
}

QString storedRole(const std::optional<QVariantMap> &userRecord)
{
    // Lower-cased here, so the names in the role sets have to be lower case to match.
    return text(userRecord, QStringLiteral("userRole")).toLower();
}

QString userRecordPath(const QString &uid) { return AppConstant::usersCollection + QLatin1Char('/') + uid; }

bool isSupportStaffRole(const QString &role)
{
    return StoreAccessRules::roles(StoreAccessRules::RoleSet::SupportStaff).contains(role);
}

bool isAdministratorRole(const QString &role)
{
    return StoreAccessRules::roles(StoreAccessRules::RoleSet::Administrators).contains(role);
}

bool isStaffRole(const QString &role) { return StoreAccessRules::roles(StoreAccessRules::RoleSet::Staff).contains(role); }

bool isAccountingRole(const QString &role)
{
    return StoreAccessRules::roles(StoreAccessRules::RoleSet::Accounts).contains(role);
}

// "*" is a wildcard only in the pattern and covers exactly one segment, so a pattern never matches
// a deeper path.
bool pathIs(const QStringList &segments, const QStringList &pattern)
{
    if (segments.size() != pattern.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) != QLatin1String("*") && pattern.at(i) != segments.at(i))
            return false;
    }
    return true;
}

QStringList splitPath(const QString &path) { return path.split(QLatin1Char('/')); }

} // namespace StoreRuleValues

StoreRuleContext::StoreRuleContext(StoreCaller caller, StoreAccessRules::Reader read)
    : m_caller(std::move(caller)), m_read(std::move(read))
{
}

const QString &StoreRuleContext::role()
{
    // An empty role is kept too, so a caller without a user record costs one read, not one per
    // question.
    if (!m_role)
        m_role = StoreRuleValues::storedRole(m_read(StoreRuleValues::userRecordPath(uid())));
    return *m_role;
}

// This asks for the SupportStaff set; the Staff set is tested by isStaffRole.
bool StoreRuleContext::isStaff() { return StoreRuleValues::isSupportStaffRole(role()); }

bool StoreRuleContext::isAdministrator() { return StoreRuleValues::isAdministratorRole(role()); }

std::optional<QVariantMap> StoreRuleContext::project(const QString &projectId)
{
    // An id with a "/" would make the read reach a different document, for instance one below a
    // project, so it counts as no project.
    if (projectId.isEmpty() || projectId.contains(QLatin1Char('/')))
        return std::nullopt;
    auto found = m_projects.constFind(projectId);
    // A project that was not found is remembered as well and not read again.
    if (found == m_projects.constEnd())
        found = m_projects.insert(projectId, m_read(AppConstant::projectsCollection + QLatin1Char('/') + projectId));
    return *found;
}

bool StoreRuleContext::ownsProject(const QString &projectId)
{
    const QString owner = StoreRuleValues::text(project(projectId), AppConstant::ProjectMemberFields::ownerUid);
    // A missing project or owner gives an empty text, which must not count as ownership.
    return !owner.isEmpty() && owner == uid();
}

bool StoreRuleContext::isMemberOf(const std::optional<QVariantMap> &project) const
{
    return project && StoreRuleValues::list(project, AppConstant::ProjectMemberFields::memberUids).contains(uid());
}

bool StoreRuleContext::isInvitee(const std::optional<QVariantMap> &invitation) const
{
    const QString inviteeUid = StoreRuleValues::text(invitation, QStringLiteral("inviteeUid"));
    // A uid in the invitation decides alone: if it names someone else, a matching e-mail does not
    // help. The e-mail counts only when no uid is set.
    if (!inviteeUid.isEmpty())
        return inviteeUid == uid();
    const QString email = credentialEmail();
    return !email.isEmpty() &&
           StoreRuleValues::text(invitation, QStringLiteral("inviteeEmail")).trimmed().toLower() == email;
}

QString StoreRuleContext::credentialEmail() const { return m_caller.email.trimmed().toLower(); }

std::optional<QVariantMap> StoreRuleContext::readAfter(const QString &path)
{
    if (m_commit) {
        // Searches from the end, so the last change to a path wins: with changes to it at
        // positions 0 and 2, the one at 2 is returned. Paths the commit leaves alone are read from
        // the store.
        const auto change = std::find_if(m_commit->rbegin(), m_commit->rend(),
                                         [&path](const StoreAccessRules::Change &each) { return each.path == path; });
        if (change != m_commit->rend())
            return change->after;
    }
    return m_read(path);
}

// An unknown ticket gives an empty owner, which is remembered too; it matches no caller as long as
// uids are non-empty.
QString StoreRuleContext::ticketOwner(const QString &ticketId)
{
    auto found = m_ticketOwners.constFind(ticketId);
    if (found == m_ticketOwners.constEnd()) {
        const QString path = AppConstant::supportTicketsPath + QLatin1Char('/') + ticketId;
        found = m_ticketOwners.insert(ticketId, StoreRuleValues::text(m_read(path), QStringLiteral("ownerUid")));
    }
    return *found;
}

} // namespace orvane
