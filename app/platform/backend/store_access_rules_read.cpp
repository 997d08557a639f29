/*
 * Decides which documents, lists and stored files a caller may reach. A table pairs document path
 * patterns with rules, and readAllowed judges the rule of the matching row by the caller, the path
 * and the document's fields. ReadCheck does this for one document whose fields are at hand.
 * checkQuery has no results to look at, so the path, the caller's role or a filter must prove the
 * whole list readable. allowsFile works without the table, by the first path segments. Stored
 * facts come through a StoreRuleContext, built only for a caller with a non-empty uid.
 */
#include "app/platform/backend/store_access_rules.h"

#include "app/platform/app_constant.h"
#include "app/platform/backend/agent_key_record.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/backend/store_rule_context.h"

#include <algorithm>

namespace orvane {

namespace {

// Who reads one document of a collection.
enum class ReadRule {
    SignedIn,             // any signed-in caller
    PathUser,             // the user the path names
    Administrators,       // by stored role
    ProjectReaders,       // its members, support staff, its pending invitees
    ProjectMembers,       // members and support staff of the project the path names
    InvitationParties,    // its inviter, its invitee, the project's owner
    NamedUser,            // the user "userUid" names
    NamedUserOrAccounts,  // that user, accountants and administrators
    TicketReaders,        // its owner and support staff
    TicketMessageReaders, // support staff; the ticket's owner unless "staffOnly"
};

// The role set is tested only in checkQuery, and only for a collection that has proof rows;
// without proof rows the rule alone decides about a list.
struct ReadRuleRow {
    QStringList pattern; // a document path; "*" stands for any one segment
    ReadRule rule;
    // Roles that list the collection without a proving filter; none: no role.
    std::optional<StoreAccessRules::RoleSet> listsUnfiltered = std::nullopt;
};

// Rules that name no field of the document: a list of the collection is
// proved by its path alone.
bool readRuleIsByPath(ReadRule rule)
{
    // TicketMessageReaders is left out although it looks up the ticket from the path, because
    // "staffOnly" is a field of the message. A new rule that reads no field belongs here, or
    // checkQuery refuses lists of its collections that have no proof rows.
    return rule == ReadRule::SignedIn || rule == ReadRule::PathUser || rule == ReadRule::Administrators ||
           rule == ReadRule::ProjectMembers;
}

// Splits a path constant that may hold several segments, so "a/b/c" becomes the four-part pattern
// a, b, c, "*".
QStringList readPattern(const QString &collectionPath)
{
    return StoreRuleValues::splitPath(collectionPath) << QStringLiteral("*");
}

// Every collection a client reads; the first row whose pattern matches holds.
const std::vector<ReadRuleRow> &readRuleTable()
{
    using Roles = StoreAccessRules::RoleSet;
    const QString any = QStringLiteral("*");
    const QString users = AppConstant::usersCollection;
    const QString projects = AppConstant::projectsCollection;
    const QString chats = AppConstant::chatsSubcollection;
    // Built once, on the first call, and kept for the rest of the run, so pointers to its rows
    // stay valid. Order matters: the general product rows come last, because an earlier match
    // would hide any narrower row after it.
    static const std::vector<ReadRuleRow> rows{
        {{users, any}, ReadRule::SignedIn, Roles::Staff},
        {{users, any, AppConstant::userErrorsSubcollection, any}, ReadRule::PathUser},
        {{users, any, QStringLiteral("AiTurns"), any}, ReadRule::PathUser},
        {{users, any, QStringLiteral("AiTurnLedger"), any}, ReadRule::PathUser},
        {{users, any, AgentKeyRecord::privateSubcollection, any}, ReadRule::PathUser},
        {{AppConstant::errorsCollection, any}, ReadRule::Administrators},
        {{projects, any}, ReadRule::ProjectReaders, Roles::SupportStaff},
        {{projects, any, chats, any}, ReadRule::ProjectMembers},
        {{projects, any, chats, any, AppConstant::chatMessagesSubcollection, any}, ReadRule::ProjectMembers},
        {{projects, any, AppConstant::gitRefsSubcollection, any}, ReadRule::ProjectMembers},
        {{projects, any, AppConstant::firebaseConfigSubcollection, any}, ReadRule::ProjectMembers},
        {{projects, any, AppConstant::editorPresenceSubcollection, any}, ReadRule::ProjectMembers},
        {{AppConstant::notificationsCollection, any}, ReadRule::InvitationParties},
        {{AppConstant::marketplaceCollection, any}, ReadRule::SignedIn},
        {readPattern(AppConstant::aiFeedbackPath()), ReadRule::NamedUser},
        {readPattern(AppConstant::transactionHistoryPath), ReadRule::NamedUserOrAccounts, Roles::Accounts},
        {readPattern(AppConstant::subscriptionsPath), ReadRule::NamedUserOrAccounts, Roles::Accounts},
        {readPattern(AppConstant::deployOrdersPath), ReadRule::NamedUserOrAccounts, Roles::Accounts},
        {readPattern(AppConstant::supportTicketsPath), ReadRule::TicketReaders, Roles::SupportStaff},
        {readPattern(AppConstant::supportTicketsPath) << AppConstant::supportMessagesSubcollection << any,
         ReadRule::TicketMessageReaders, Roles::SupportStaff},
        {readPattern(AppConstant::releaseLibraryPath), ReadRule::Administrators},
        // The rest of the product's documents: roadmap, changelog, comments.
        {{AppConstant::productRoot, any}, ReadRule::SignedIn},
        {{AppConstant::productRoot, any, any, any}, ReadRule::SignedIn},
        {{AppConstant::productRoot, any, any, any, any, any}, ReadRule::SignedIn},
    };
    return rows;
}

// Returns null when no row matches, which checkQuery and ReadCheck::allows both treat as a
// refusal. A new collection therefore stays unreadable until it gets a row.
const ReadRuleRow *readRuleFor(const QStringList &segments)
{
    const auto &rows = readRuleTable();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const ReadRuleRow &candidate) {
        return StoreRuleValues::pathIs(segments, candidate.pattern);
    });
    return row == rows.end() ? nullptr : &*row;
}

// Only a stored boolean true counts. A missing field, or a text such as "true" that toBool alone
// would convert, gives false.
bool readFlagIsTrue(const QVariantMap &fields, const QString &key)
{
    const QVariant value = fields.value(key);
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

// Callers must pass a context with a non-empty uid: a missing text field reads as empty and would
// otherwise equal an empty uid. The segments must come from a path that matched the rule's row,
// since the fixed indexes 1 and 3 rely on that row's length.
bool readAllowed(StoreRuleContext &ctx, ReadRule rule, const QStringList &segments, const QVariantMap &fields)
{
    using StoreRuleValues::list;
    using StoreRuleValues::text;
    const QString &uid = ctx.uid();
    switch (rule) {
    case ReadRule::SignedIn:
        return true;
    case ReadRule::PathUser:
        return segments.at(1) == uid;
    case ReadRule::Administrators:
        return ctx.isAdministrator();
    case ReadRule::ProjectReaders:
        // The fields already at hand are tested before isStaff, which may have to read the
        // caller's user record.
        return ctx.isMemberOf(fields) || ctx.isStaff() ||
               list(fields, AppConstant::ProjectMemberFields::pendingInviteeUids).contains(uid);
    case ReadRule::ProjectMembers:
        return ctx.isMemberOf(ctx.project(segments.at(1))) || ctx.isStaff();
    case ReadRule::InvitationParties: {
        const QString email = ctx.credentialEmail();
        return text(fields, QStringLiteral("inviterUid")) == uid || text(fields, QStringLiteral("inviteeUid")) == uid ||
               (!email.isEmpty() && text(fields, QStringLiteral("inviteeEmail")).trimmed().toLower() == email) ||
               ctx.ownsProject(text(fields, QStringLiteral("projectId")));
    }
    case ReadRule::NamedUser:
        return text(fields, QStringLiteral("userUid")) == uid;
    case ReadRule::NamedUserOrAccounts:
        return text(fields, QStringLiteral("userUid")) == uid || StoreRuleValues::isAccountingRole(ctx.role());
    case ReadRule::TicketReaders:
        return text(fields, QStringLiteral("ownerUid")) == uid || ctx.isStaff();
    case ReadRule::TicketMessageReaders:
        // Staff pass before the flag is looked at. For others the flag comes first, so a
        // staff-only message is refused without reading the ticket.
        return ctx.isStaff() ||
               (!readFlagIsTrue(fields, QStringLiteral("staffOnly")) && ctx.ticketOwner(segments.at(3)) == uid);
    }
    // Reached only by a value outside the enum, which is refused.
    return false;
}

// Never returns, so checkQuery can use the row and the caller right after the checks that call
// this.
[[noreturn]] void refuseList(const Query &query, const QString &why)
{
    throw StoreError(StoreCode::PermissionDenied,
                     QStringLiteral("Missing or insufficient permissions to list %1: %2").arg(query.collectionPath(), why));
}

// Tells whether one filter limits the results to documents the caller may read. Operator and field
// must fit the proof row, and the filter's value must then be one that this caller is entitled to.
bool filterProves(StoreRuleContext &ctx, const Query &query, const QueryFilter &filter,
                  const StoreAccessRules::ListProof &proof)
{
    using Value = StoreAccessRules::ListProof::Value;
    // An empty proof field accepts a filter on any field, but the operator must still agree.
    // Fields are compared as parsed paths, not as raw text.
    if (filter.op != proof.op || (!proof.field.isEmpty() && filter.field != FieldPath::parse(proof.field)))
        return false;
    // The type is checked first, so that stringValue is asked only of a text value.
    const bool isText = filter.value.type() == StoreValue::Type::String;
    switch (proof.value) {
    case Value::CallerUid:
        return isText && filter.value.stringValue() == ctx.uid();
    case Value::CallerEmail: {
        const QString email = ctx.credentialEmail();
        return isText && !email.isEmpty() && filter.value.stringValue().trimmed().toLower() == email;
    }
    case Value::ProjectCallerOwns:
        return isText && ctx.ownsProject(filter.value.stringValue());
    case Value::False: {
        const QStringList segments = StoreRuleValues::splitPath(query.collectionPath());
        // The filter shuts out staff-only messages, and the owner check covers the rest of the
        // rule. Segment 3 of the collection path is the ticket id, hence the size test before it
        // is read.
        return filter.value == StoreValue::boolean(false) && segments.size() >= 4 &&
               ctx.ticketOwner(segments.at(3)) == ctx.uid();
    }
    case Value::AnyWithSmallPage:
        // A query without a limit fails here; a limit equal to kSmallPage still passes.
        return query.limitCount() && *query.limitCount() <= StoreAccessRules::kSmallPage;
    }
    return false;
}

} // namespace

// Lists the filters that can prove a query. Several rows for one collection are alternatives: for
// notifications, any one of the four is enough. A row here also changes how checkQuery treats the
// collection, since the path rule alone no longer admits a list of it.
const std::vector<StoreAccessRules::ListProof> &StoreAccessRules::listProofs()
{
    using Value = ListProof::Value;
    const QString notifications = AppConstant::notificationsCollection;
    const QString userUid = QStringLiteral("userUid");
    static const std::vector<ListProof> rows{
        {AppConstant::usersCollection, QString(), QueryOperator::Equal, Value::AnyWithSmallPage},
        {AppConstant::projectsCollection, AppConstant::ProjectMemberFields::memberUids, QueryOperator::ArrayContains,
         Value::CallerUid},
        {notifications, QStringLiteral("inviteeUid"), QueryOperator::Equal, Value::CallerUid},
        {notifications, QStringLiteral("inviteeEmail"), QueryOperator::Equal, Value::CallerEmail},
        {notifications, QStringLiteral("inviterUid"), QueryOperator::Equal, Value::CallerUid},
        {notifications, QStringLiteral("projectId"), QueryOperator::Equal, Value::ProjectCallerOwns},
        {AppConstant::supportTicketsPath, QStringLiteral("ownerUid"), QueryOperator::Equal, Value::CallerUid},
        {AppConstant::supportTicketsPath + QStringLiteral("/*/") + AppConstant::supportMessagesSubcollection,
         QStringLiteral("staffOnly"), QueryOperator::Equal, Value::False},
        {AppConstant::aiFeedbackPath(), userUid, QueryOperator::Equal, Value::CallerUid},
        {AppConstant::transactionHistoryPath, userUid, QueryOperator::Equal, Value::CallerUid},
        {AppConstant::subscriptionsPath, userUid, QueryOperator::Equal, Value::CallerUid},
        {AppConstant::deployOrdersPath, userUid, QueryOperator::Equal, Value::CallerUid},
    };
    return rows;
}

// Gives each pattern as text, with "*" kept for the open segments, in the order in which the table
// is searched.
std::vector<StoreAccessRules::ReadRulePath> StoreAccessRules::readRulePaths()
{
    std::vector<ReadRulePath> paths;
    for (const ReadRuleRow &row : readRuleTable())
        paths.push_back({row.pattern.join(QLatin1Char('/')), row.listsUnfiltered});
    return paths;
}

// False also comes back for a path without a row, so it means that no fields are needed, not that
// reading is allowed.
bool StoreAccessRules::readsFields(const QString &documentPath)
{
    const QStringList segments = StoreRuleValues::splitPath(documentPath);
    const ReadRuleRow *row = readRuleFor(segments);
    return row && !readRuleIsByPath(row->rule);
}

// Throws PermissionDenied unless the whole list is proved readable, and returns quietly otherwise.
// The context lives for this call only, so stored facts are read afresh for each query.
void StoreAccessRules::checkQuery(const std::optional<StoreCaller> &caller, const Query &query, const Reader &read)
{
    const QStringList collection = StoreRuleValues::splitPath(query.collectionPath());
    // The table describes documents, so a last segment is added to find the row that governs the
    // collection's documents. The pattern's own "*" accepts it.
    const ReadRuleRow *row = readRuleFor(QStringList(collection) << QStringLiteral("*"));
    if (!row)
        refuseList(query, QStringLiteral("no rule allows reading here"));
    // Must come before the context is built, which dereferences the caller. An empty uid counts as
    // not signed in.
    if (!caller || caller->uid.isEmpty())
        refuseList(query, QStringLiteral("not signed in"));
    StoreRuleContext ctx(*caller, read);
    std::vector<const ListProof *> proofs;
    for (const ListProof &proof : listProofs()) {
        if (StoreRuleValues::pathIs(collection, StoreRuleValues::splitPath(proof.collection)))
            proofs.push_back(&proof);
    }
    if (proofs.empty()) {
        // The by-path test has to come first: the document id and the fields passed to readAllowed
        // are empty, and only a rule that ignores them gives a meaningful answer.
        if (!readRuleIsByPath(row->rule) ||
            !readAllowed(ctx, row->rule, QStringList(collection) << QString(), QVariantMap()))
            refuseList(query, QStringLiteral("not the caller's to read"));
        return;
    }
    // A role that may list everything needs no filter, so the filters are not examined for it.
    if (row->listsUnfiltered && roles(*row->listsUnfiltered).contains(ctx.role()))
        return;
    // One filter that satisfies one proof row is enough, whatever the other filters are. This
    // relies on all filters of a query applying together, so that the others can only narrow the
    // list.
    const bool proved = std::any_of(query.filters().begin(), query.filters().end(), [&](const QueryFilter &filter) {
        return std::any_of(proofs.begin(), proofs.end(),
                           [&](const ListProof *proof) { return filterProves(ctx, query, filter, *proof); });
    });
    if (!proved)
        refuseList(query, QStringLiteral("no filter proves every result the caller's to read"));
}

// Goes from the widest grant to the narrowest: public installers need no caller, everything after
// them needs a signed-in one, and a first segment that no branch knows is refused.
bool StoreAccessRules::allowsFile(const std::optional<StoreCaller> &caller, const QString &path, FileAccess access,
                                  const Reader &read)
{
    QString name = path;
    // A folder may be named with closing slashes: "a/b//" is judged as "a/b". A path of slashes
    // alone becomes empty and is refused just below.
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    const QStringList segments = StoreRuleValues::splitPath(name);
    // Splitting keeps empty parts, so "/a", "a//b" and an empty path all stop here. After this,
    // the first segment exists and is not empty.
    if (segments.contains(QString()))
        return false;
    const QString &family = segments.first();
    const QString releases = AppConstant::releaseStagingPrefix.section(QLatin1Char('/'), 0, 0);
    // The first two segments must equal the public prefix and at least one more must follow, so
    // the folder itself does not count as an installer.
    const bool publicInstaller =
        StoreRuleValues::splitPath(AppConstant::releasePublicPrefix) == segments.mid(0, 2) && segments.size() > 2;
    // Only reading is open to everyone; any other access to the same path goes on to the checks
    // below.
    if (publicInstaller && access == FileAccess::Read)
        return true;
    if (!caller || caller->uid.isEmpty())
        return false;
    StoreRuleContext ctx(*caller, read);
    // A folder above the files of one project, ticket or item names none of them.
    if (family == AppConstant::projectsCollection)
        return segments.size() > 1 && (ctx.isMemberOf(ctx.project(segments.at(1))) || ctx.isStaff());
    if (family == AppConstant::supportRoot)
        return segments.size() > 1 && (ctx.ticketOwner(segments.at(1)) == ctx.uid() || ctx.isStaff());
    if (family == AppConstant::feedbackFilesRoot) {
        if (segments.size() < 2)
            return false;
        // Any signed-in caller may read and create feedback files, while overwriting is refused to
        // everyone, administrators included.
        switch (access) {
        case FileAccess::Read:
        case FileAccess::Create:
            return true;
        case FileAccess::Overwrite:
            return false;
        case FileAccess::Delete:
            // Deletion is allowed only while no feedback document exists under the id in the
            // second segment; once the document is there, its files stay.
            return !ctx.read(AppConstant::roadmapFeedbackPath + QLatin1Char('/') + segments.at(1));
        }
        return false;
    }
    if (family == AppConstant::skillFilesRoot)
        return access == FileAccess::Read;
    if (family == releases)
        return ctx.isAdministrator();
    return false;
}

// Without a signed-in caller no context is made, and allows then refuses every document. One
// context serves all calls, so the role, projects and ticket owners it has read are not read
// again, and later changes to them go unseen.
StoreAccessRules::ReadCheck::ReadCheck(std::optional<StoreCaller> caller, Reader read)
{
    if (caller && !caller->uid.isEmpty())
        m_context = std::make_unique<StoreRuleContext>(std::move(*caller), std::move(read));
}

// Defined here because unique_ptr needs the complete StoreRuleContext type in order to delete it.
StoreAccessRules::ReadCheck::~ReadCheck() = default;

bool StoreAccessRules::ReadCheck::allows(const QString &documentPath, const QVariantMap &fields)
{
    const QStringList segments = StoreRuleValues::splitPath(documentPath);
    const ReadRuleRow *row = readRuleFor(segments);
    // The order guards the two dereferences: without a context or a row the result is false before
    // readAllowed runs.
    return m_context && row && readAllowed(*m_context, row->rule, segments, fields);
}

} // namespace orvane
