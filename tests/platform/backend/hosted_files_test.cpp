/*
 * Holds the deployment files under hosted/ (document rules, storage rules, index file and project
 * file) to the program's own constants and access tables. A line-based parser turns rule text into
 * blocks with line numbers; the checking functions compare such blocks, or parsed JSON, with what
 * the program expects and return a list of problems, empty when the two agree. The tests expect an
 * empty list for the real file, then damage a copy in memory by cutting or replacing text and
 * expect the matching problem. A check that stopped noticing anything would therefore fail as
 * well.
 */
#include "app/platform/app_constant.h"
#include "app/platform/backend/store_access_rules.h"
#include "app/platform/backend/store_rule_context.h"
#include "app/release/app_release_library_helper.h"
#include "app/roadmap/roadmap_attachment_helper.h"
#include "tests/fixtures/fake_firestore/firestore_index_check.h"
#include "tests/fixtures/source_tree.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace orvane {
namespace {

// Throws instead of returning empty bytes, so an unreadable file shows up as just that and not as
// a long list of missing rules.
QByteArray hostedFileText(const QString &name)
{
    QFile file(test::sourceTreePath(QStringLiteral("hosted/") + name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("hosted/" + name.toStdString() + " cannot be read");
    return file.readAll();
}

// One `allow` statement: the operations it names and its condition.
struct RuleAllow {
    // Kept as the rule writes them, so read and write are not split up here; operationsOf does
    // that.
    QStringList operations;
    // The text between the word if and the semicolon, with each run of white space made one space,
    // so that a condition spread over several lines can be searched as one string.
    QString condition;
    int line = 0;
    // The line of the ending semicolon, 0 until it is found. Together with line it gives the range
    // ruleTextWithoutLines has to cut to remove the whole statement.
    int lastLine = 0;
};

// One `match` block of a rule file: its full path (the enclosing blocks'
// paths before its own), the lines it spans and its own allow statements.
struct RuleBlock {
    QString path;
    int firstLine = 0;
    // Stays 0 while the block is open and is set by the brace that closes it.
    int lastLine = 0;
    std::vector<RuleAllow> allows;
};

// The match blocks of a rule file, in order. Throws std::runtime_error
// naming the line where the braces stop adding up.
std::vector<RuleBlock> ruleBlocks(const QString &text)
{
    // Both patterns are tied to the start of a line, so a block or statement is recognised only
    // when it is the first thing on its line. The path is captured up to the opening brace, with
    // the braces of its wildcards included.
    static const QRegularExpression matchLine(QStringLiteral(R"(^\s*match\s+(\S+)\s*\{)"));
    static const QRegularExpression allowLine(QStringLiteral(R"(^\s*allow\s+([a-z,\s]+):\s*if\b)"));
    struct Open {
        // An index into blocks rather than a pointer, since blocks may move its elements when it
        // grows.
        qsizetype block; // -1: a brace that opens no match block
        QString path;
    };
    std::vector<RuleBlock> blocks;
    std::vector<Open> open;
    RuleAllow *statement = nullptr; // an allow statement not yet ended by ';'
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i) + 1;
        QString line = lines.at(i);
        // Comments are cut first, so that a brace, a semicolon or an allow inside one is not
        // counted. The cut is made at the first pair of slashes, wherever on the line it stands.
        if (const qsizetype comment = line.indexOf(QStringLiteral("//")); comment >= 0)
            line.truncate(comment);
        // While a statement is still open, the next line is read as part of its condition, even if
        // it would match as an allow.
        if (const QRegularExpressionMatch allow = allowLine.match(line); allow.hasMatch() && !statement) {
            // The innermost open brace decides who owns the statement, and it has to be that of a
            // match block. An allow directly inside a function body or at service level is an
            // error.
            if (open.empty() || open.back().block < 0)
                throw std::runtime_error("line " + std::to_string(lineNumber) + ": an allow outside a match block");
            RuleBlock &owner = blocks[std::size_t(open.back().block)];
            QStringList operations;
            for (const QString &operation : allow.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                operations << operation.trimmed();
            // What follows the word if on this line starts the condition. The line is given once
            // here; lastLine is filled in when the semicolon turns up.
            owner.allows.push_back({operations, line.mid(allow.capturedEnd(0)), lineNumber});
            statement = &owner.allows.back();
        } else if (statement) {
            statement->condition += QLatin1Char(' ') + line;
        }
        // Tested on the opening line too, so a statement that fits on one line is opened and
        // closed in the same pass. Without the reset of the pointer, all later lines would run
        // into this condition.
        if (statement && statement->condition.contains(QLatin1Char(';'))) {
            statement->condition = statement->condition.section(QLatin1Char(';'), 0, 0).simplified();
            statement->lastLine = lineNumber;
            statement = nullptr;
        }
        const QRegularExpressionMatch match = matchLine.match(line);
        // Where the brace count starts. After a match line it begins behind the block's opening
        // brace, which has been pushed already, and so passes over the wildcards too: in "match
        // /Skills/{path=**} {" none of the three braces is counted a second time.
        qsizetype from = 0;
        if (match.hasMatch()) {
            const QString parent = open.empty() ? QString() : open.back().path;
            blocks.push_back({parent + match.captured(1), lineNumber, 0});
            open.push_back({qsizetype(blocks.size()) - 1, blocks.back().path});
            from = match.capturedEnd(0);
        }
        for (qsizetype at = from; at < line.size(); ++at) {
            if (line.at(at) == QLatin1Char('{')) {
                // The service block and function bodies land here. They take over the path of the
                // brace around them, so a match block further in still gets the paths of all its
                // enclosing blocks.
                open.push_back({-1, open.empty() ? QString() : open.back().path});
            } else if (line.at(at) == QLatin1Char('}')) {
                if (open.empty())
                    throw std::runtime_error("line " + std::to_string(lineNumber) + ": a brace closes nothing");
                if (open.back().block >= 0)
                    blocks[std::size_t(open.back().block)].lastLine = lineNumber;
                open.pop_back();
            }
        }
    }
    if (!open.empty())
        throw std::runtime_error("line " + std::to_string(lines.size()) + ": a block is not closed");
    return blocks;
}

// Problems as one text, so a failure shows them.
std::string hostedProblemText(const QStringList &problems) { return problems.join(QLatin1Char('\n')).toStdString(); }

// The text without the given lines (1-based, inclusive).
QString ruleTextWithoutLines(const QString &text, int first, int last)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.remove(first - 1, last - first + 1);
    return lines.join(QLatin1Char('\n'));
}

// Whether a rule path ("/Projects/{projectId}/{path=**}") covers an object.
bool rulePathCovers(const QString &rulePath, const QString &objectPath)
{
    // The two paths are walked in step. With /Projects/{projectId}/{path=**} and
    // Projects/p1/lib/main.dart, Projects is equal, {projectId} takes p1 and {path=**} accepts all
    // that is left.
    const QStringList pattern = rulePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList segments = objectPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QString &part = pattern.at(i);
        // Tested before the length of the object path, so this wildcard also matches when no
        // segment is left: the same rule covers Projects/p1 itself.
        if (part.startsWith(QLatin1Char('{')) && part.endsWith(QStringLiteral("=**}")))
            return true;
        if (i >= segments.size())
            return false;
        if (!part.startsWith(QLatin1Char('{')) && part != segments.at(i))
            return false;
    }
    // Without such a wildcard the lengths have to agree, so /Skills/{id} does not cover
    // Skills/flutter/SKILL.md, which has one segment more.
    return pattern.size() == segments.size();
}

// The path of the block around the storage rules. It is cut off before rules are compared with
// objects, whose paths start below it.
const QString kStorageRoot = QStringLiteral("/b/{bucket}/o");
// Compared as text, so the last rule in storage.rules has to call its wildcard path.
const QString kCatchAll = QStringLiteral("/{path=**}");

// An object the program writes or reads, and the literal start of the rule
// path that must cover it (public installers have a rule of their own).
struct StoredObject {
    QString path;
    // Compared for equality with ruleLiteralPrefix, so it has to hold every segment ahead of the
    // rule's first wildcard, with no slash at either end.
    QString rulePrefix;
};

QList<StoredObject> programStorageObjects()
{
    // Only the first segment: staged files and library files are both expected under rules that
    // open with it, while the public prefix is used whole further down.
    const QString releases = AppConstant::releaseStagingPrefix.section(QLatin1Char('/'), 0, 0);
    // Ids such as p1 or c1 only have to fill a wildcard segment; the literal segments matter. When
    // the program starts to store files in a new place, an entry is needed here, or the new rule
    // is reported as covering nothing.
    QList<StoredObject> objects;
    for (const QString &prefix : AppConstant::projectStoragePrefixes(QStringLiteral("p1")))
        objects.append({prefix + QStringLiteral("/lib/main.dart"), AppConstant::projectsCollection});
    objects.append(
        {QStringLiteral("Projects/p1/Chats/c1/attachments/m1/picture.png"), AppConstant::projectsCollection});
    objects.append({QStringLiteral("Support/t1/Messages/m1/log.txt"), QStringLiteral("Support")});
    objects.append({RoadmapAttachmentHelper::storagePathFor(QStringLiteral("a1"), QStringLiteral("sketch.png"),
                                                            QStringLiteral("f1")),
                    QStringLiteral("Feedback")});
    objects.append({QStringLiteral("Skills/flutter/SKILL.md"), QStringLiteral("Skills")});
    objects.append({AppConstant::releaseStagingPrefix + QStringLiteral("/s1/windows.exe"), releases});
    objects.append({AppReleaseLibraryHelper::storagePath(QStringLiteral("r1"), QStringLiteral("setup.exe"),
                                                         QStringLiteral("windows")),
                    releases});
    objects.append({AppConstant::releasePublicPrefix + QStringLiteral("/setup.exe"), AppConstant::releasePublicPrefix});
    return objects;
}

// The segments of a rule path before its first wildcard.
QString ruleLiteralPrefix(const QString &rulePath)
{
    // /Projects/{projectId}/{path=**} gives Projects. /{path=**} gives an empty string, so the
    // final deny does not pass for the rule of a prefix.
    QStringList literal;
    for (const QString &part : rulePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part.startsWith(QLatin1Char('{')))
            break;
        literal << part;
    }
    return literal.join(QLatin1Char('/'));
}

// What the storage rules miss: an object no rule of its prefix covers, a
// rule no object needs, no deny at the end.
QStringList storageRuleProblems(const QString &text)
{
    QStringList problems;
    std::vector<RuleBlock> rules;
    for (const RuleBlock &block : ruleBlocks(text)) {
        // The root block has no slash after its path and drops out here. Path and lines are all
        // the checks below need, so the allow statements are not copied.
        if (block.path.startsWith(kStorageRoot + QLatin1Char('/')))
            rules.push_back({block.path.mid(kStorageRoot.size()), block.firstLine, block.lastLine});
    }
    if (rules.empty() || rules.back().path != kCatchAll)
        problems << QStringLiteral("the rules do not end in a deny of every path");
    const QList<StoredObject> objects = programStorageObjects();
    for (const StoredObject &object : objects) {
        // Both conditions are needed. The catch-all covers every path as a pattern, so without the
        // comparison of prefixes no object would ever be reported while it stands.
        const bool covered = std::any_of(rules.begin(), rules.end(), [&](const RuleBlock &rule) {
            return ruleLiteralPrefix(rule.path) == object.rulePrefix && rulePathCovers(rule.path, object.path);
        });
        if (!covered)
            problems << QStringLiteral("no rule covers ") + object.path;
    }
    for (const RuleBlock &rule : rules) {
        // The same test seen from the rule's side. The catch-all is let through by name, since its
        // empty prefix matches none of the objects' prefixes.
        const bool needed = rule.path == kCatchAll ||
                            std::any_of(objects.begin(), objects.end(), [&](const StoredObject &object) {
                                return ruleLiteralPrefix(rule.path) == object.rulePrefix &&
                                       rulePathCovers(rule.path, object.path);
                            });
        if (!needed)
            problems << QStringLiteral("line %1: %2 covers nothing the program stores")
                            .arg(rule.firstLine)
                            .arg(rule.path);
    }
    return problems;
}

TEST(HostedFilesTest, TheStorageRulesCoverEveryPrefixTheProgramStoresAndNoOther)
{
    const QString text = QString::fromUtf8(hostedFileText(QStringLiteral("storage.rules")));
    EXPECT_EQ(hostedProblemText(storageRuleProblems(text)), "");
    EXPECT_TRUE(text.startsWith(QStringLiteral("rules_version = '2';")));

    // Each rule taken out of a copy is missed by name.
    for (const RuleBlock &block : ruleBlocks(text)) {
        // The other storage rules lie inside the root block, so cutting it would take them all out
        // at once.
        if (block.path == kStorageRoot)
            continue;
        SCOPED_TRACE(block.path.toStdString());
        // A block's lines include both of its braces, so the copy still parses. Each rule has to
        // be the only one that covers some object; otherwise its loss would raise no missing
        // object here.
        const QStringList problems = storageRuleProblems(ruleTextWithoutLines(text, block.firstLine, block.lastLine));
        ASSERT_FALSE(problems.isEmpty());
        // Other rules may end in the same wildcard, so the length picks out the one directly below
        // the root. For the others only the first problem is looked at: a cut can uncover several
        // objects, and those come ahead of unneeded rules in the list.
        if (block.path.endsWith(kCatchAll) && block.path.size() == kStorageRoot.size() + kCatchAll.size())
            EXPECT_EQ(hostedProblemText(problems), "the rules do not end in a deny of every path");
        else
            EXPECT_TRUE(problems.first().startsWith(QStringLiteral("no rule covers ")))
                << hostedProblemText(problems);
    }

    // A rule for something the program never stores is reported with its line.
    const QString extra = QString(text).replace(QStringLiteral("    match /Skills/"),
                                                QStringLiteral("    match /Scratch/{path=**} {\n"
                                                               "      allow read: if true;\n"
                                                               "    }\n"
                                                               "    match /Skills/"));
    // The problem quotes the line of the match, which is the number of newlines before it plus
    // one.
    const qsizetype scratchAt = extra.indexOf(QStringLiteral("match /Scratch/"));
    const int scratchLine = int(extra.left(scratchAt).count(QLatin1Char('\n'))) + 1;
    EXPECT_EQ(hostedProblemText(storageRuleProblems(extra)),
              QStringLiteral("line %1: /Scratch/{path=**} covers nothing the program stores")
                  .arg(scratchLine)
                  .toStdString());
}

TEST(HostedFilesTest, ARuleFileWhoseBracesDoNotAddUpFailsWithTheLine)
{
    struct Case {
        const char *text;
        const char *error;
    };
    const Case cases[] = {
        {"service x {\n  match /a {\n  }\n}\n}\n", "line 5: a brace closes nothing"},
        {"service x {\n  match /a {\n  allow read: if true;\n}\n", "line 5: a block is not closed"},
    };
    for (const Case &c : cases) {
        try {
            ruleBlocks(QString::fromUtf8(c.text));
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

const QString kDocumentsRoot = QStringLiteral("/databases/{database}/documents");

// What the document rules lack of their fixed frame: the version, a helper
// the embedded rules have, the deny of every path at the end.
QStringList documentRuleFrameProblems(const QString &text)
{
    QStringList problems;
    if (!text.startsWith(QStringLiteral("rules_version = '2';")))
        problems << QStringLiteral("no rules_version 2");
    for (const char *helper : {"signedIn", "role", "isSupportStaff", "isAdministrator", "isStaffRole", "isMember",
                               "ownsProject", "isInvitee", "clientOwnedUserFields", "userProviderIsCallers",
                               "isSelfRemoval", "isInvitationJoin"}) {
        // The word function before the name makes this look for the definition, so a call alone
        // does not count. The bracket after it keeps a short name such as role from being found at
        // the start of a longer one.
        const QRegularExpression defined(QStringLiteral(R"(\bfunction\s+%1\s*\()").arg(QLatin1String(helper)));
        if (!defined.match(text).hasMatch())
            problems << QStringLiteral("no helper ") + QLatin1String(helper);
    }
    const std::vector<RuleBlock> blocks = ruleBlocks(text);
    // Blocks stand in the order in which they open, so the search from the back finds the one that
    // opens last below the documents root.
    const auto last = std::find_if(blocks.rbegin(), blocks.rend(), [](const RuleBlock &block) {
        return block.path.startsWith(kDocumentsRoot + QLatin1Char('/'));
    });
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto body = [&lines](const RuleBlock &block) {
        return lines.mid(block.firstLine, block.lastLine - block.firstLine - 1).join(QLatin1Char(' ')).simplified();
    };
    // The comparison with rend comes first, as the other two read through the iterator. The body
    // is compared as text from the uncut lines, so the deny must be this one statement, without
    // even a comment beside it.
    const bool denies = last != blocks.rend() && last->path == kDocumentsRoot + QStringLiteral("/{document=**}") &&
                        body(*last) == QLatin1String("allow read, write: if false;");
    if (!denies)
        problems << QStringLiteral("the rules do not end in a deny of every path");
    return problems;
}

TEST(HostedFilesTest, TheDocumentRulesHaveTheEmbeddedRulesHelpersAndEndInDeny)
{
    const QString text = QString::fromUtf8(hostedFileText(QStringLiteral("firestore.rules")));
    EXPECT_EQ(hostedProblemText(documentRuleFrameProblems(text)), "");

    const std::vector<RuleBlock> blocks = ruleBlocks(text);
    ASSERT_FALSE(blocks.empty());
    const RuleBlock &deny = *std::find_if(blocks.rbegin(), blocks.rend(), [](const RuleBlock &block) {
        return block.path == kDocumentsRoot + QStringLiteral("/{document=**}");
    });
    // With the deny cut out, the block before it becomes the last and has the wrong path. In the
    // opened copy below, the path is still right and only the body differs, so the two copies test
    // separate parts of the condition.
    EXPECT_EQ(hostedProblemText(documentRuleFrameProblems(ruleTextWithoutLines(text, deny.firstLine, deny.lastLine))),
              "the rules do not end in a deny of every path");
    const QString opened = QString(text).replace(QStringLiteral("allow read, write: if false;"),
                                                 QStringLiteral("allow read, write: if true;"));
    EXPECT_EQ(hostedProblemText(documentRuleFrameProblems(opened)), "the rules do not end in a deny of every path");
    const QString helperLine = QStringLiteral("    function isInvitee(invitation) {");
    ASSERT_TRUE(text.contains(helperLine));
    // The line is replaced by a lone brace and not removed, so the function's closing brace keeps
    // its partner and ruleBlocks does not throw before the missing helper can be reported.
    EXPECT_EQ(hostedProblemText(documentRuleFrameProblems(QString(text).replace(helperLine, QStringLiteral("    {")))),
              "no helper isInvitee");
}

// The document path of a rule block as the store's tables write it
// ("Projects/*/Chats/*"); empty for the root and the final deny.
QString tablePathOf(const RuleBlock &block)
{
    if (!block.path.startsWith(kDocumentsRoot + QLatin1Char('/')) || block.path.endsWith(QStringLiteral("=**}")))
        return QString();
    QStringList segments = block.path.mid(kDocumentsRoot.size() + 1).split(QLatin1Char('/'));
    for (QString &segment : segments) {
        if (segment.startsWith(QLatin1Char('{')))
            segment = QStringLiteral("*");
    }
    return segments.join(QLatin1Char('/'));
}

// Splits the two collective names of the rules language, read into get and list, write into
// create, update and delete, so that rules and tables are compared by single operations. Other
// names pass through as they are.
QStringList operationsOf(const RuleAllow &allow)
{
    QStringList operations;
    for (const QString &operation : allow.operations) {
        if (operation == QLatin1String("read"))
            operations << QStringLiteral("get") << QStringLiteral("list");
        else if (operation == QLatin1String("write"))
            operations << QStringLiteral("create") << QStringLiteral("update") << QStringLiteral("delete");
        else
            operations << operation;
    }
    return operations;
}

// What the tables grant at one path: the reads when a read row covers it,
// the writes of its write row.
struct TablePath {
    QString path;
    QStringList operations;
    // The role set that may list this path without a filter. Empty when no read row gives one,
    // which includes paths that come from write rows alone.
    std::optional<StoreAccessRules::RoleSet> listsUnfiltered;
};

// Merges read rows and write rows into one entry for each path. Read rows are entered first, write
// rows then add their operations to an entry or make a new one, and the reads are put in front at
// the end.
std::vector<TablePath> tablePaths()
{
    const auto reads = StoreAccessRules::readRulePaths();
    std::vector<TablePath> paths;
    // Finds the entry of a path or adds it. The reference points into the vector and may dangle
    // after the next addition, so callers use it at once and ask again for the next path.
    const auto entry = [&paths](const QString &path) -> TablePath & {
        const auto at = std::find_if(paths.begin(), paths.end(), [&](const TablePath &p) { return p.path == path; });
        if (at != paths.end())
            return *at;
        paths.push_back({path, {}, std::nullopt});
        return paths.back();
    };
    for (const auto &read : reads)
        entry(read.path).listsUnfiltered = read.listsUnfiltered;
    for (const auto &write : StoreAccessRules::writeRulePaths()) {
        TablePath &path = entry(write.path);
        using Write = StoreAccessRules::Write;
        for (const auto &[flag, name] : {std::pair{Write::Create, "create"}, std::pair{Write::Update, "update"},
                                         std::pair{Write::Delete, "delete"}}) {
            if (write.writes.testFlag(flag))
                path.operations << QLatin1String(name);
        }
    }
    for (TablePath &path : paths) {
        const QStringList segments = path.path.split(QLatin1Char('/'));
        // pathIs decides this, not equal text, so a path entered by a write row alone also gets
        // get and list when it matches the pattern of a read row.
        const bool read = std::any_of(reads.begin(), reads.end(), [&](const StoreAccessRules::ReadRulePath &row) {
            return StoreRuleValues::pathIs(segments, row.path.split(QLatin1Char('/')));
        });
        if (read)
            path.operations = QStringList{QStringLiteral("get"), QStringLiteral("list")} + path.operations;
    }
    return paths;
}

// The rule helpers that name each role set.
const std::vector<std::pair<StoreAccessRules::RoleSet, QString>> &roleHelpers()
{
    using Roles = StoreAccessRules::RoleSet;
    // The pairs serve two purposes: finding calls of a helper in list conditions and comparing the
    // roles inside each helper with the tables. For a role set without an entry here, roleHelper
    // returns an empty name.
    static const std::vector<std::pair<Roles, QString>> helpers{{Roles::SupportStaff, QStringLiteral("isSupportStaff")},
                                                                {Roles::Administrators, QStringLiteral("isAdministrator")},
                                                                {Roles::Staff, QStringLiteral("isStaffRole")},
                                                                {Roles::Accounts, QStringLiteral("keepsAccounts")}};
    return helpers;
}

QString roleHelper(StoreAccessRules::RoleSet set)
{
    for (const auto &[roles, helper] : roleHelpers()) {
        if (roles == set)
            return helper;
    }
    return QString();
}

// The expression of a rule's list condition that a proof of the tables stands for.
QString proofExpression(const StoreAccessRules::ListProof &proof)
{
    using Value = StoreAccessRules::ListProof::Value;
    // The result is looked up as plain text in a condition, so spacing and the order of the
    // operands have to be those of the rules file. A ProjectCallerOwns proof on projectId gives
    // ownsProject(resource.data.projectId).
    const QString field = QStringLiteral("resource.data.") + proof.field;
    switch (proof.value) {
    // The operator decides the form: with ArrayContains the field is a list that has to hold the
    // caller's uid, with any other it has to equal the uid.
    case Value::CallerUid:
        return proof.op == QueryOperator::ArrayContains ? QStringLiteral("request.auth.uid in ") + field
                                                        : field + QStringLiteral(" == request.auth.uid");
    case Value::CallerEmail:
        return field + QStringLiteral(" == credentialEmail()");
    case Value::ProjectCallerOwns:
        return QStringLiteral("ownsProject(%1)").arg(field);
    case Value::False:
        return field + QStringLiteral(" == false");
    // This proof tests no field, so it leaves the switch for the limit on the page size, which the
    // condition then has to name.
    case Value::AnyWithSmallPage:
        break;
    }
    return QStringLiteral("request.query.limit <= %1").arg(StoreAccessRules::kSmallPage);
}

// The quoted items of the list a helper without arguments returns or tests
// against ("return [...]" or "role() in [...]"); none when there is no such helper.
std::optional<QStringList> helperListLiteral(const QString &text, const QString &helper)
{
    // Accepts a bracket right after return, or one that follows the word in, as in "return role()
    // in ['dev', 'admin']". The part before in may hold neither an opening bracket nor a
    // semicolon, which keeps the match inside the first statement and at its first list.
    const QRegularExpression list(
        QStringLiteral(R"(\bfunction\s+%1\s*\(\)\s*\{\s*return\s+(?:[^\[;]*\bin\s+)?\[([^\]]*)\])").arg(helper));
    const QRegularExpressionMatch match = list.match(text);
    // An empty optional differs from an empty list: compareLiteral reports the first as one
    // problem, while a list with nothing in it is reported item by item.
    if (!match.hasMatch())
        return std::nullopt;
    QStringList items;
    static const QRegularExpression quoted(QStringLiteral(R"('([^']*)')"));
    for (auto it = quoted.globalMatch(match.captured(1)); it.hasNext();)
        items << it.next().captured(1);
    return items;
}

// Compares in both directions and without regard to order, adding to the caller's problems. The
// last parameter is the word for an item in the messages, such as role or field.
void compareLiteral(QStringList &problems, const QString &text, const QString &helper, const QStringList &table,
                    const QString &what)
{
    const std::optional<QStringList> items = helperListLiteral(text, helper);
    if (!items) {
        problems << QStringLiteral("no list in %1()").arg(helper);
        return;
    }
    for (const QString &item : table) {
        if (!items->contains(item))
            problems << QStringLiteral("%1() lacks the %2 %3").arg(helper, what, item);
    }
    for (const QString &item : *items) {
        if (!table.contains(item))
            problems << QStringLiteral("%1() names the %2 %3, which the tables do not").arg(helper, what, item);
    }
}

// Where the document rules and the embedded store's tables part: a path on
// one side only, an operation allowed on one side only, a list that names
// other proofs than the tables, a role or a field list that differs.
QStringList documentRuleTableProblems(const QString &text)
{
    QStringList problems;
    const std::vector<RuleBlock> blocks = ruleBlocks(text);
    const std::vector<TablePath> paths = tablePaths();
    // Goes from the rules to the tables; the loop after it goes from the tables to the rules. It
    // takes both to find a path that stands on one side only.
    for (const RuleBlock &block : blocks) {
        const QString path = tablePathOf(block);
        if (!path.isEmpty() && std::none_of(paths.begin(), paths.end(), [&](const TablePath &p) { return p.path == path; }))
            problems << QStringLiteral("line %1: %2 is a path the tables do not know").arg(block.firstLine).arg(path);
    }
    // Captures projectId from resource.data.projectId and also from a call that begins
    // resource.data.get('projectId'.
    static const QRegularExpression namedField(QStringLiteral(R"(resource\.data\.(?:get\(')?(\w+))"));
    for (const TablePath &table : paths) {
        const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const RuleBlock &b) { return tablePathOf(b) == table.path; });
        if (block == blocks.end()) {
            problems << QStringLiteral("no match block for ") + table.path;
            continue;
        }
        // Every allow of the block counts towards what is granted, but conditions are kept only
        // from statements that allow list, since the checks of proofs and roles below concern
        // lists alone.
        QStringList granted;
        QStringList listConditions;
        for (const RuleAllow &allow : block->allows) {
            const QStringList operations = operationsOf(allow);
            granted << operations;
            if (operations.contains(QStringLiteral("list")))
                listConditions << allow.condition;
        }
        for (const QString &operation : table.operations) {
            if (!granted.contains(operation))
                problems << QStringLiteral("%1: no allow %2").arg(table.path, operation);
        }
        for (const QString &operation : granted) {
            if (!table.operations.contains(operation))
                problems << QStringLiteral("line %1: %2 allows %3, which the tables do not")
                                .arg(block->firstLine)
                                .arg(table.path, operation);
        }
        // No list is allowed here, so there is no condition to check. If the tables do grant one,
        // the loop over their operations has already reported it.
        if (listConditions.isEmpty())
            continue;
        // An operation is allowed as soon as one of its allow statements holds, so several list
        // conditions together mean the same as one joined by or.
        const QString list = listConditions.join(QStringLiteral(" || "));
        QStringList proofFields;
        bool proved = false;
        for (const StoreAccessRules::ListProof &proof : StoreAccessRules::listProofs()) {
            if (proof.collection + QStringLiteral("/*") != table.path)
                continue;
            proved = true;
            proofFields << proof.field;
            if (!list.contains(proofExpression(proof)))
                problems << QStringLiteral("%1: the list names no %2").arg(table.path, proofExpression(proof));
        }
        if (table.listsUnfiltered && !list.contains(roleHelper(*table.listsUnfiltered) + QStringLiteral("()")))
            problems << QStringLiteral("%1: the list names no %2()").arg(table.path, roleHelper(*table.listsUnfiltered));
        // Runs only for a path that has proofs. When the path has no unfiltered role set, the
        // empty optional is unequal to every set, so a call of any of the role helpers in the list
        // is reported.
        if (proved) {
            for (const auto &[roles, helper] : roleHelpers()) {
                if (roles != table.listsUnfiltered && list.contains(helper + QStringLiteral("()")))
                    problems << QStringLiteral("%1: the list lets %2() list unfiltered, which the tables do not")
                                    .arg(table.path, helper);
            }
        }
        // Every field the list reads has to belong to a proof of this path: an added test of
        // resource.data.inviteeName is reported as proving nothing. For a path without proofs the
        // list of fields is empty, so any field is reported.
        for (auto it = namedField.globalMatch(list); it.hasNext();) {
            const QString field = it.next().captured(1);
            if (!proofFields.contains(field))
                problems << QStringLiteral("%1: the list names resource.data.%2, which proves nothing in the tables")
                                .arg(table.path, field);
        }
    }
    // List conditions are checked for the names of the helpers only, so the roles behind each name
    // are compared here, once for the whole file.
    for (const auto &[roles, helper] : roleHelpers())
        compareLiteral(problems, text, helper, StoreAccessRules::roles(roles), QStringLiteral("role"));
    compareLiteral(problems, text, QStringLiteral("clientOwnedUserFields"), StoreAccessRules::clientOwnedUserFields(),
                   QStringLiteral("field"));
    compareLiteral(problems, text, QStringLiteral("legacyUserFields"), StoreAccessRules::legacyUserFields(),
                   QStringLiteral("field"));
    compareLiteral(problems, text, QStringLiteral("ticketLockFields"), StoreAccessRules::ticketLockFields(),
                   QStringLiteral("field"));
    return problems;
}

// The text with one quoted item taken out of the list a helper holds.
QString withoutListItem(const QString &text, const QString &helper, const QString &item)
{
    // The bracket after the name makes sure that a helper whose name merely starts the same is not
    // found. The next square bracket after the definition is taken as its list, so the helper has
    // to exist and hold one.
    const qsizetype open = text.indexOf(QLatin1Char('['), text.indexOf(QStringLiteral("function %1(").arg(helper)));
    const qsizetype close = text.indexOf(QLatin1Char(']'), open);
    QString list = text.mid(open, close - open + 1);
    const QString quoted = QRegularExpression::escape(QLatin1Char('\'') + item + QLatin1Char('\''));
    // One comma goes with the item, so the list stays well formed. The first item takes the comma
    // after it, a later one the comma before it, and a sole item has none: without 'admin',
    // ['dev', 'admin', 'superadmin'] becomes ['dev', 'superadmin']. The quotes keep admin from
    // matching inside superadmin.
    list.replace(QRegularExpression(quoted + QStringLiteral(R"(\s*,\s*|\s*,\s*)") + quoted + QStringLiteral("|") + quoted),
                 QString());
    return text.left(open) + list + text.mid(close + 1);
}

TEST(HostedFilesTest, TheDocumentRulesNameWhatTheStoreTablesNameAndNoMore)
{
    const QString text = QString::fromUtf8(hostedFileText(QStringLiteral("firestore.rules")));
    EXPECT_EQ(hostedProblemText(documentRuleTableProblems(text)), "");

    // Each rule block taken out of a copy is missed by its path, each allow
    // statement by its path and operations.
    for (const RuleBlock &block : ruleBlocks(text)) {
        const QString path = tablePathOf(block);
        if (path.isEmpty())
            continue;
        SCOPED_TRACE(path.toStdString());
        // Looks for one problem among others, because a cut also takes along the blocks nested
        // inside this one, and those are reported too.
        EXPECT_TRUE(documentRuleTableProblems(ruleTextWithoutLines(text, block.firstLine, block.lastLine))
                        .contains(QStringLiteral("no match block for ") + path));
        for (const RuleAllow &allow : block.allows) {
            // This holds only while each operation of a block comes from a single allow statement.
            // If two granted it, cutting either would leave it granted and no problem would
            // appear.
            const QStringList problems = documentRuleTableProblems(ruleTextWithoutLines(text, allow.line, allow.lastLine));
            for (const QString &operation : operationsOf(allow))
                EXPECT_TRUE(problems.contains(QStringLiteral("%1: no allow %2").arg(path, operation)))
                    << "line " << allow.line << ": " << hostedProblemText(problems);
        }
    }

    // Each role and field taken out of its list is missed by name.
    const auto expectMissed = [&](const QString &helper, const QStringList &items, const QString &what) {
        // The missing item has to be the only problem, so the change may not upset any other
        // check. ASSERT_NE stops the test of a helper whose list did not change, but returns from
        // the lambda only, so the next helpers are still tried.
        for (const QString &item : items) {
            const QString copy = withoutListItem(text, helper, item);
            ASSERT_NE(copy, text) << helper.toStdString() << " " << item.toStdString();
            EXPECT_EQ(hostedProblemText(documentRuleTableProblems(copy)),
                      QStringLiteral("%1() lacks the %2 %3").arg(helper, what, item).toStdString());
        }
    };
    for (const auto &[roles, helper] : roleHelpers())
        expectMissed(helper, StoreAccessRules::roles(roles), QStringLiteral("role"));
    expectMissed(QStringLiteral("clientOwnedUserFields"), StoreAccessRules::clientOwnedUserFields(), QStringLiteral("field"));
    expectMissed(QStringLiteral("ticketLockFields"), StoreAccessRules::ticketLockFields(), QStringLiteral("field"));
}

TEST(HostedFilesTest, DocumentRulesGrantingMoreThanTheTablesAreReportedWithTheirLine)
{
    const QString text = QString::fromUtf8(hostedFileText(QStringLiteral("firestore.rules")));
    // Counts in the changed copy, since the inserted text can move the line that is looked for.
    const auto lineOf = [](const QString &copy, const QString &needle) {
        return int(copy.left(copy.indexOf(needle)).count(QLatin1Char('\n'))) + 1;
    };
    struct Widening {
        const char *name;
        QString anchor; // the copy gets `added` just after it
        QString added;
        QString needle; // the line the problem names, if it names one
        // Has a %1 for the line number when needle is set and none when it is empty.
        QString problem;
    };
    const QString root = QStringLiteral("  match /databases/{database}/documents {\n");
    const QString listing = QStringLiteral("    match /Marketplace/{listingId} {\n");
    const QString invitationList = QStringLiteral("          || ownsProject(resource.data.projectId)");
    // Each entry adds one thing, because the single problem is compared with the whole output. The
    // Marketplace entry looks for the match line and not for the added allow, as an operation too
    // many is reported with the first line of its block.
    const std::vector<Widening> widenings{
        {"a path the tables do not know", root,
         QStringLiteral("    match /Secrets/{secretId} {\n      allow get: if signedIn();\n    }\n"),
         QStringLiteral("match /Secrets/"), QStringLiteral("line %1: Secrets/* is a path the tables do not know")},
        {"a write the tables do not allow", listing, QStringLiteral("      allow update: if signedIn();\n"),
         listing.trimmed(), QStringLiteral("line %1: Marketplace/* allows update, which the tables do not")},
        {"a list open to a role", invitationList, QStringLiteral("\n          || isSupportStaff()"), QString(),
         QStringLiteral("Notifications/*: the list lets isSupportStaff() list unfiltered, which the tables do not")},
        {"a list proved by another field", invitationList,
         QStringLiteral("\n          || resource.data.inviteeName == 'x'"), QString(),
         QStringLiteral("Notifications/*: the list names resource.data.inviteeName, which proves nothing in the tables")},
        {"a role the tables do not know", QStringLiteral("role() in ['dev', 'admin', 'superadmin'"),
         QStringLiteral(", 'guest'"), QString(),
         QStringLiteral("isSupportStaff() names the role guest, which the tables do not")},
    };
    for (const Widening &w : widenings) {
        SCOPED_TRACE(w.name);
        QString copy = text;
        // The text goes in behind the first occurrence of the anchor, so that one has to lie in
        // the block the entry is about. If the rules are laid out differently and the anchor is
        // gone, the test stops here.
        ASSERT_GE(copy.indexOf(w.anchor), 0);
        copy.insert(copy.indexOf(w.anchor) + w.anchor.size(), w.added);
        const QString expected = w.needle.isEmpty() ? w.problem : w.problem.arg(lineOf(copy, w.needle));
        EXPECT_EQ(hostedProblemText(documentRuleTableProblems(copy)), expected.toStdString());
    }
}

// The collections the program queries, by their last segment: an index on
// any other is a typing error.
QSet<QString> knownCollectionGroups()
{
    // The part after the last slash is taken, or the whole string when there is no slash. A
    // collection has to be listed here before it gets an index, or that index is reported as
    // unknown.
    QSet<QString> groups;
    for (const QString &path :
         {AppConstant::usersCollection, AppConstant::projectsCollection, AppConstant::chatsSubcollection,
          AppConstant::chatMessagesSubcollection, AppConstant::editorPresenceSubcollection,
          AppConstant::notificationsCollection, AppConstant::marketplaceCollection, AppConstant::supportTicketsPath,
          AppConstant::supportMessagesSubcollection, AppConstant::transactionHistoryPath,
          AppConstant::subscriptionsPath, AppConstant::deployOrdersPath, AppConstant::releaseLibraryPath,
          AppConstant::roadmapFeedbackPath, AppConstant::roadmapCommentsSubcollection, AppConstant::changelogPath,
          AppConstant::aiFeedbackPath()})
        groups.insert(path.section(QLatin1Char('/'), -1));
    return groups;
}

QStringList indexFileProblems(const QByteArray &text)
{
    QStringList problems;
    // Text that is not valid JSON makes this throw std::runtime_error, so a broken file ends the
    // check and is not returned as a problem. The second argument is the name the error message
    // starts with.
    const test::FirestoreIndexCheck check = test::FirestoreIndexCheck::fromJson(text, QStringLiteral("index file"));
    const QSet<QString> known = knownCollectionGroups();
    for (const auto &index : check.indexes()) {
        if (!known.contains(index.collectionGroup))
            problems << QStringLiteral("an index names the unknown collection ") + index.collectionGroup;
    }
    return problems;
}

TEST(HostedFilesTest, TheIndexFileParsesAndNamesOnlyKnownCollections)
{
    const QByteArray text = hostedFileText(QStringLiteral("firestore.indexes.json"));
    EXPECT_EQ(hostedProblemText(indexFileProblems(text)), "");

    // One entry misspelt.
    const QByteArray group = "\"collectionGroup\": \"Notifications\"";
    QByteArray misspelt = text;
    ASSERT_GE(misspelt.indexOf(group), 0);
    // Changes only the first match, so exactly one index is wrong and one problem is expected,
    // however many indexes the collection has.
    misspelt.replace(misspelt.indexOf(group), group.size(), "\"collectionGroup\": \"Notification\"");
    EXPECT_EQ(hostedProblemText(indexFileProblems(misspelt)), "an index names the unknown collection Notification");

    try {
        // Half of the text leaves its outermost brace open, so the parser has to refuse it.
        indexFileProblems(text.left(text.size() / 2));
        ADD_FAILURE() << "a cut index file read";
    } catch (const std::runtime_error &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("index file: not valid JSON")))
            << error.what();
    }
}

// What the project file gets wrong: a host other than this machine's, an
// emulator without a host, the UI on, a rule or index file not named.
QStringList projectFileProblems(const QByteArray &text)
{
    QStringList problems;
    // Unreadable text gives a null document and object() then an empty object, so broken JSON, an
    // array and an empty object all end in the same single problem.
    const QJsonObject project = QJsonDocument::fromJson(text).object();
    if (project.isEmpty())
        return {QStringLiteral("not a JSON object")};
    // A missing key gives an undefined value, which turns into an empty object or string. Each
    // level that is absent thus fails the comparison without a check of its own.
    if (project.value("firestore").toObject().value("rules").toString() != QLatin1String("firestore.rules"))
        problems << QStringLiteral("firestore.rules is not named");
    if (project.value("firestore").toObject().value("indexes").toString() != QLatin1String("firestore.indexes.json"))
        problems << QStringLiteral("firestore.indexes.json is not named");
    if (project.value("storage").toObject().value("rules").toString() != QLatin1String("storage.rules"))
        problems << QStringLiteral("storage.rules is not named");
    const QJsonObject emulators = project.value("emulators").toObject();
    for (const char *name : {"auth", "firestore", "storage", "hub", "logging"}) {
        const QJsonObject emulator = emulators.value(QLatin1String(name)).toObject();
        if (!emulator.value("host").isString() || !emulator.value("port").isDouble())
            problems << QStringLiteral("the %1 emulator has no host and port").arg(QLatin1String(name));
    }
    // Covers all entries of the file, also those outside the list above, such as ui. An entry
    // without a host passes here, since for the five named ones its absence has been reported
    // already.
    for (auto it = emulators.constBegin(); it != emulators.constEnd(); ++it) {
        const QJsonValue host = it.value().toObject().value("host");
        if (!host.isUndefined() && host.toString() != QLatin1String("127.0.0.1"))
            problems << QStringLiteral("the %1 emulator binds %2").arg(it.key(), host.toString());
    }
    // When enabled is absent the value is undefined, which does not equal false, so the file has
    // to turn the UI off explicitly.
    if (emulators.value("ui").toObject().value("enabled") != QJsonValue(false))
        problems << QStringLiteral("the emulators' UI is not off");
    return problems;
}

TEST(HostedFilesTest, TheProjectFileBindsOnlyThisMachineWithTheUiOff)
{
    const QByteArray text = hostedFileText(QStringLiteral("firebase.json"));
    EXPECT_EQ(hostedProblemText(projectFileProblems(text)), "");

    // Each line taken out of a copy that leaves it readable is missed.
    const QList<QByteArray> lines = text.split('\n');
    // Many cuts leave an open brace or a stray comma; such copies do not parse and are skipped.
    // Each of the others has to raise a problem, so a line added to firebase.json that
    // projectFileProblems does not look at makes this test fail.
    int readable = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QList<QByteArray> fewer = lines;
        fewer.removeAt(i);
        const QByteArray copy = fewer.join('\n');
        if (QJsonDocument::fromJson(copy).isNull() || lines.at(i).trimmed().isEmpty())
            continue;
        ++readable;
        EXPECT_NE(projectFileProblems(copy), QStringList()) << "line " << i + 1 << ": " << lines.at(i).toStdString();
    }
    // Keeps the loop from passing without having tested anything. If the whole file stood on one
    // line, for example, no copy would be readable and the count would stay 0.
    EXPECT_GE(readable, 5);

    QByteArray everywhere = text;
    // The text has to match the file down to its spaces; the assertion after it stops the test
    // when nothing was replaced. The host is still a string, so only the check of the address
    // reports it.
    everywhere.replace("\"storage\": {\"host\": \"127.0.0.1\"", "\"storage\": {\"host\": \"0.0.0.0\"");
    ASSERT_NE(everywhere, text);
    EXPECT_EQ(hostedProblemText(projectFileProblems(everywhere)), "the storage emulator binds 0.0.0.0");
}

} // namespace
} // namespace orvane
