/*
 * Serves the version history, seeding and machine status of a project by running git in the
 * project's folder and answering in JSON. A request passes through gitGuarded to its route, which
 * finds the folder with gitProjectFolder, checks the input and only then starts git through runGit
 * or runGitChecked. The commit, restore and undo routes finish with gitSnapshotReply, so the
 * caller sees the state after the change. The installed seed writer is the one changeable value
 * held in memory between requests; everything else is read afresh from the repository or the
 * project document.
 */
#include "app/workspace/embedded_workspace_git.h"

#include "app/core/errors.h"
#include "app/core/path_confinement.h"
#include "app/platform/auth_client.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/platform/safe_process_helper.h"
#include "app/remote/crud_firestore.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "app/workspace/git_dir_name.h"
#include "app/workspace/project_machine_plan.h"
#include "app/workspace/workspace_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvane {

namespace {

// Two minutes for each git process, not for a whole route: a commit that runs status, add, commit
// and the snapshot commands gets this limit anew for each of them.
constexpr qint64 kGitRunTimeoutMs = 120000;

EmbeddedWorkspaceGit::SeedWriter &installedSeedWriter()
{
    // Created at the first call and empty until setSeedWriter assigns through the returned
    // reference. seedRoute and hasSeedWriter both test for that empty state.
    static EmbeddedWorkspaceGit::SeedWriter writer;
    return writer;
}

WorkspaceTransportReply gitJsonReply(int status, const Json &body)
{
    return WorkspaceTransportReply{status, QByteArray::fromStdString(body.dump()), QByteArrayLiteral("application/json")};
}

WorkspaceTransportReply gitErrorReply(int status, const QString &code, const QString &message = QString())
{
    Json body = Json::object();
    body["error"] = code.toStdString();
    // The message member is left out, not sent empty, when there is nothing to add to the code.
    if (!message.isEmpty())
        body["message"] = message.toStdString();
    return gitJsonReply(status, body);
}

Json gitRequestBody(const WorkspaceTransportRequest &request) { return workspaceRequestBodyObject(request.body); }

// Every run: no hooks, no signing, paths as they are, never a prompt.
QCoro::Task<ProcessResult> runGit(QString folder, QStringList arguments)
{
    // These options must come before the subcommand, where git reads its global settings. Each -c
    // outranks the repository's own configuration for this run only. With quotePath off, names
    // with non-ASCII letters arrive as written and not as quoted octal escapes, so they can be
    // handed back to git unchanged.
    QStringList full{QStringLiteral("-c"), QStringLiteral("core.hooksPath=/dev/null"),
                     QStringLiteral("-c"), QStringLiteral("commit.gpgSign=false"),
                     QStringLiteral("-c"), QStringLiteral("core.quotePath=false")};
    full.append(arguments);
    ProcessRunOptions options;
    options.workingDirectory = folder;
    // With prompts off, git fails at once where it would otherwise wait for credentials until the
    // timeout.
    options.environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    options.environment.insert(QStringLiteral("GIT_PAGER"), QStringLiteral("cat"));
    // The C locale keeps git's messages in English. gitSnapshotReply matches one of those
    // sentences literally and would miss a translated one.
    options.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // A workspace without its own repository must never reach one it sits
    // in (a checkout above the data folder, say), nor one the environment names.
    options.environment.insert(QStringLiteral("GIT_CEILING_DIRECTORIES"),
                               QFileInfo(QDir(folder).absolutePath()).absolutePath());
    // GIT_DIR and its companions name a repository or its parts outright and so bypass the search
    // that the ceiling limits. With them withheld, the working directory alone decides which
    // repository is used.
    options.withheldEnvironment = {QStringLiteral("GIT_DIR"), QStringLiteral("GIT_WORK_TREE"),
                                   QStringLiteral("GIT_INDEX_FILE"), QStringLiteral("GIT_OBJECT_DIRECTORY"),
                                   QStringLiteral("GIT_COMMON_DIR")};
    const QString git = QStringLiteral("git");
    co_return co_await SafeProcessHelper::runWithTimeout(git, full, kGitRunTimeoutMs, options);
}

// Fails with the code and git's own words when the run did not succeed.
QCoro::Task<ProcessResult> runGitChecked(QString folder, QStringList arguments, QString failureCode)
{
    // The exception text is the failure code, a colon and git's stderr. gitGuarded cuts at the
    // first colon to recover the code, so failureCode must not contain one itself. Where a
    // non-zero exit is an ordinary answer, as in hasCommit, runGit is called directly.
    const ProcessResult result = co_await runGit(folder, arguments);
    if (result.exitCode != 0)
        throw OrvaneError(failureCode + QStringLiteral(": ") + result.stderrText.trimmed());
    co_return result;
}

// Requires .git to be a directory. A .git file, as linked worktrees and submodules have, counts as
// no repository here.
bool hasRepository(const QString &folder) { return QFileInfo(QDir(folder).filePath(QStringLiteral(".git"))).isDir(); }

// The ^{commit} suffix makes git resolve the revision down to a commit object. In a freshly
// initialised repository HEAD names a branch without commits, so the lookup fails and the result
// is false; that is an answer here, not an error.
QCoro::Task<bool> hasCommit(QString folder, QString revision)
{
    const QStringList arguments{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                revision + QStringLiteral("^{commit}")};
    const ProcessResult result = co_await runGit(folder, arguments);
    co_return result.exitCode == 0;
}

QCoro::Task<Json> gitSnapshotReply(QString folder)
{
    Json body = Json::object();
    const QStringList statusArgs{QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("--branch"),
                                 QStringLiteral("--untracked-files=all")};
    const ProcessResult status = co_await runGitChecked(folder, statusArgs, QStringLiteral("git_status"));
    // A repository without a version yet names its branch in a sentence;
    // the reply's header names the branch alone, as after the first save.
    QString statusText = status.stdoutText;
    // For example, "## No commits yet on main" becomes "## main". Only the start of the text is
    // replaced, so the file records on the following lines stay as they are.
    const QString unborn = QStringLiteral("## No commits yet on ");
    if (statusText.startsWith(unborn))
        statusText = QStringLiteral("## ") + statusText.mid(unborn.size());
    body["status"] = statusText.toStdString();
    QString log;
    // git log exits with an error on a branch without commits, which would fail the whole
    // snapshot. Asking first lets a new repository answer with an empty log.
    const bool anyCommit = co_await hasCommit(folder, QStringLiteral("HEAD"));
    if (anyCommit) {
        // Each commit gives one line with hash, subject, author name and commit date, separated by
        // the 0x1f control character so that spaces and punctuation in a subject do not split it.
        // The names of the changed files follow on lines of their own.
        const QStringList logArgs{QStringLiteral("log"), QStringLiteral("--format=%H%x1f%s%x1f%an%x1f%cI"),
                                  QStringLiteral("--name-only")};
        const ProcessResult result = co_await runGitChecked(folder, logArgs, QStringLiteral("git_log"));
        log = result.stdoutText;
    }
    body["log"] = log.toStdString();
    // symbolic-ref also works on a branch that has no commit yet, where resolving HEAD to a commit
    // would fail. It fails on a detached HEAD, and the branch is then reported as an empty string.
    const QStringList branchArgs{QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("HEAD")};
    const ProcessResult branch = co_await runGit(folder, branchArgs);
    body["branch"] = (branch.exitCode == 0 ? branch.stdoutText.trimmed() : QString()).toStdString();
    co_return body;
}

// The folder of the request's project, or the refusal to send.
std::optional<WorkspaceTransportReply> gitProjectFolder(const WorkspaceTransportRequest &request, QString &folder,
                                                        bool mustExist = true)
{
    // The result is the refusal: nullopt means that folder is filled in and the route may go on.
    // An empty folder means the project id gave no usable path. Callers that create the folder
    // themselves, as seedRoute does, pass false for mustExist.
    folder = EmbeddedWorkspaceTransport::projectFolder(request.projectId);
    if (folder.isEmpty())
        return gitErrorReply(400, QStringLiteral("invalid_project"));
    if (mustExist && !QFileInfo(folder).isDir())
        return gitErrorReply(404, QStringLiteral("workspace_missing"));
    return std::nullopt;
}

// A project-relative path kept inside the folder, outside ".git", in the
// form git expects; none for anything else.
std::optional<QString> gitConfinedPath(const QString &folder, const QString &raw)
{
    QString path = raw.trimmed();
    // Backslashes are turned into slashes before any check, so that "a\..\b" is split into the
    // same segments as "a/../b" and meets the same refusal.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A leading slash would make the path absolute, and a leading dash could be read by git as an
    // option.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('-')))
        return std::nullopt;
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &segment : segments) {
        if (PathConfinement::isDotsOnly(segment) || isGitDirName(segment))
            return std::nullopt;
    }
    // Only the success of resolve matters here; its result is dropped. The segment checks above
    // see the spelling alone, while this one tests the path against the folder.
    if (!PathConfinement::resolve(folder, path))
        return std::nullopt;
    // Rejoining the segments drops doubled and trailing slashes: "src//a.txt" becomes "src/a.txt".
    // Git looks names up in a commit in this form.
    return segments.join(QLatin1Char('/'));
}

// Paths of `status -z`: renames carry their old path as a further entry.
QStringList changedPathsOf(const QString &statusZ)
{
    QStringList paths;
    const QStringList records = statusZ.split(QChar(0), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString &record = records.at(i);
        // A record is two status letters, a space and the path, so anything under four characters
        // holds no path. " M src/a.txt" gives "src/a.txt" from offset 3.
        if (record.size() < 4)
            continue;
        paths.append(record.mid(3));
        // A rename arrives as "R  new.txt" followed by a bare "old.txt". Both names are returned,
        // and advancing i keeps the old one from being parsed as a status record. commitRoute
        // needs both, since staging only the new name would leave the removal of the old one out.
        if (record.at(0) == QLatin1Char('R') || record.at(0) == QLatin1Char('C'))
            paths.append(records.value(++i));
    }
    return paths;
}

QString callerAuthor()
{
    // Signed-out callers, and users whose uid is empty, share one fallback name, so that the
    // author is not empty.
    const std::optional<AuthUser> user = AuthClient::instance().currentUser();
    return user && !user->uid.isEmpty() ? user->uid : QStringLiteral("Orvane");
}

QCoro::Task<WorkspaceTransportReply> snapshotRoute(WorkspaceTransportRequest request)
{
    QString folder;
    if (auto refused = gitProjectFolder(request, folder))
        co_return *refused;
    // Tested before git runs so that the caller can tell a workspace without history, answered
    // with 409, from a git command that failed, answered with 500.
    if (!hasRepository(folder))
        co_return gitErrorReply(409, QStringLiteral("git_missing"));
    const Json body = co_await gitSnapshotReply(folder);
    co_return gitJsonReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> ensureRoute(WorkspaceTransportRequest request)
{
    QString folder;
    if (auto refused = gitProjectFolder(request, folder))
        co_return *refused;
    // Safe to repeat: an existing repository is left untouched and the answer is the same. The
    // branch is named explicitly so that it does not depend on the machine's init.defaultBranch
    // setting.
    if (!hasRepository(folder)) {
        const QStringList arguments{QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
                                    QStringLiteral("main")};
        co_await runGitChecked(folder, arguments, QStringLiteral("git_init"));
    }
    Json body = Json::object();
    body["ok"] = true;
    co_return gitJsonReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> commitRoute(WorkspaceTransportRequest request)
{
    QString folder;
    if (auto refused = gitProjectFolder(request, folder))
        co_return *refused;
    if (!hasRepository(folder))
        co_return gitErrorReply(409, QStringLiteral("git_missing"));
    const Json requestJson = gitRequestBody(request);
    QString message = jsonText(requestJson, "message").trimmed();
    if (message.isEmpty())
        message = QStringLiteral("Saved version");

    // The -z form ends each path with a NUL byte and never quotes it, which is what changedPathsOf
    // expects. Listing all untracked files gives single files where git would otherwise name just
    // their directory, so the sync filter can judge each one.
    const QStringList statusArgs{QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
                                 QStringLiteral("--untracked-files=all")};
    const ProcessResult status = co_await runGitChecked(folder, statusArgs, QStringLiteral("git_status"));
    QStringList stage;
    for (const QString &path : changedPathsOf(status.stdoutText)) {
        if (ProjectDiskSyncHelper::shouldIncludeInCloudSync(path) && !stage.contains(path))
            stage.append(path);
    }
    // With nothing to stage, git commit would exit with an error. A save without changes therefore
    // skips it and answers with the current snapshot.
    if (!stage.isEmpty()) {
        // The -A option records deletions as well as new and changed content, and "--" makes git
        // take what follows as paths even if a name starts with a dash.
        QStringList addArgs{QStringLiteral("add"), QStringLiteral("-A"), QStringLiteral("--")};
        addArgs.append(stage);
        co_await runGitChecked(folder, addArgs, QStringLiteral("git_add"));
        const QString author = callerAuthor();
        // The identity is passed for this one run, so saving works on a machine where no git user
        // is configured and leaves the repository's configuration alone.
        const QStringList commitArgs{QStringLiteral("-c"), QStringLiteral("user.name=") + author,
                                     QStringLiteral("-c"), QStringLiteral("user.email=") + author + QStringLiteral("@users.orvane.local"),
                                     QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message};
        co_await runGitChecked(folder, commitArgs, QStringLiteral("git_commit"));
    }
    const Json body = co_await gitSnapshotReply(folder);
    co_return gitJsonReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> filesRoute(WorkspaceTransportRequest request)
{
    QString folder;
    if (auto refused = gitProjectFolder(request, folder))
        co_return *refused;
    const QString sha = jsonText(gitRequestBody(request), "sha").trimmed();
    if (!EmbeddedWorkspaceGit::isAcceptedRevision(sha))
        co_return gitErrorReply(400, QStringLiteral("invalid_revision"));
    // The empty format suppresses the commit header and leaves just the status and path fields.
    // The closing "--" tells git that sha is a revision and not a file name.
    const QStringList arguments{QStringLiteral("show"), QStringLiteral("--name-status"), QStringLiteral("--format="),
                                QStringLiteral("-z"), sha, QStringLiteral("--")};
    const ProcessResult result = co_await runGitChecked(folder, arguments, QStringLiteral("git_files"));
    Json files = Json::array();
    const QStringList fields = result.stdoutText.split(QChar(0), Qt::SkipEmptyParts);
    // Fields are consumed in groups of two or three. For "M", "a.txt", "R100", "old.txt",
    // "new.txt", index 0 takes its path from 1; index 2 then skips the old name at 3 and takes the
    // new one from 4. R100 carries a similarity score, so just its first letter is reported.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString status = fields.at(i).trimmed();
        if (status.isEmpty())
            continue;
        // Renames and copies name the old path first, then the new one.
        if (status.startsWith(QLatin1Char('R')) || status.startsWith(QLatin1Char('C')))
            ++i;
        const QString path = fields.value(++i);
        Json entry = Json::object();
        entry["status"] = status.left(1).toStdString();
        entry["path"] = path.toStdString();
        files.push_back(entry);
    }
    Json body = Json::object();
    body["files"] = files;
    co_return gitJsonReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> showRoute(WorkspaceTransportRequest request)
{
    QString folder;
    if (auto refused = gitProjectFolder(request, folder))
        co_return *refused;
    const Json requestJson = gitRequestBody(request);
    const QString sha = jsonText(requestJson, "sha").trimmed();
    const std::optional<QString> path = gitConfinedPath(folder, jsonText(requestJson, "path"));
    if (!EmbeddedWorkspaceGit::isAcceptedRevision(sha))
        co_return gitErrorReply(400, QStringLiteral("invalid_revision"));
    if (!path)
        co_return gitErrorReply(403, QStringLiteral("path_forbidden"));
    Json body = Json::object();
    const QStringList arguments{QStringLiteral("show"), sha + QStringLiteral(":") + *path};
    // Uses runGit because a file absent from that revision is an expected case, for instance one
    // added later. Any non-zero exit is answered with status 200 and "missing", without a content
    // member.
    const ProcessResult result = co_await runGit(folder, arguments);
    if (result.exitCode != 0) {
        body["missing"] = true;
        co_return gitJsonReply(200, body);
    }
    body["content"] = result.stdoutText.toStdString();
    co_return gitJsonReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> restoreRoute(WorkspaceTransportRequest request)
{
    QString folder;
    if (auto refused = gitProjectFolder(request, folder))
        co_return *refused;
    if (!hasRepository(folder))
        co_return gitErrorReply(409, QStringLiteral("git_missing"));
    // The member is read from a body that must outlive the reference.
    const Json requestJson = gitRequestBody(request);
    const Json &list = jsonMember(requestJson, "paths");
    QStringList paths;
    if (list.is_array()) {
        // The whole list is checked before git changes anything, so one forbidden or non-text
        // entry refuses the request and leaves the workspace as it was.
        for (const Json &entry : list) {
            const std::optional<QString> path = entry.is_string()
                                                    ? gitConfinedPath(folder, QString::fromStdString(entry.get<std::string>()))
                                                    : std::nullopt;
            if (!path)
                co_return gitErrorReply(403, QStringLiteral("path_forbidden"));
            paths.append(*path);
        }
    }
    const bool anyCommit = co_await hasCommit(folder, QStringLiteral("HEAD"));
    // No paths means that the whole workspace goes back to the last version. A request without a
    // "paths" array ends up here too.
    if (paths.isEmpty()) {
        if (anyCommit) {
            // Resets tracked files and the index together. It has to come before the status call
            // below, so that the untracked records describe what is left afterwards. Without a
            // commit there is no HEAD to reset to.
            const QStringList resetArgs{QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"),
                                        QStringLiteral("HEAD")};
            co_await runGitChecked(folder, resetArgs, QStringLiteral("git_restore"));
        }
        // Untracked files go too, but only those the cloud sync includes:
        // secrets and caches beside the project stay.
        const QStringList statusArgs{QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
                                     QStringLiteral("--untracked-files=all")};
        const ProcessResult status = co_await runGitChecked(folder, statusArgs, QStringLiteral("git_clean"));
        QStringList untracked;
        for (const QString &record : status.stdoutText.split(QChar(0), Qt::SkipEmptyParts)) {
            if (record.startsWith(QLatin1String("?? ")) && ProjectDiskSyncHelper::shouldIncludeInCloudSync(record.mid(3)))
                untracked.append(record.mid(3));
        }
        // The check is essential: git clean with no paths after "--" would remove untracked files
        // throughout the folder, including those that the filter just spared.
        if (!untracked.isEmpty()) {
            QStringList cleanArgs{QStringLiteral("clean"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("--")};
            cleanArgs.append(untracked);
            co_await runGitChecked(folder, cleanArgs, QStringLiteral("git_clean"));
        }
    } else {
        for (const QString &path : paths) {
            // cat-file -e prints no content and answers through its exit code whether the last
            // commit contains this path.
            const QStringList probe{QStringLiteral("cat-file"), QStringLiteral("-e"), QStringLiteral("HEAD:") + path};
            const ProcessResult inHead = co_await runGit(folder, probe);
            if (anyCommit && inHead.exitCode == 0) {
                // Restores the index and the working file together; with the working file alone, a
                // staged change would survive and still show up in the status.
                const QStringList restoreArgs{QStringLiteral("restore"), QStringLiteral("--source=HEAD"),
                                              QStringLiteral("--staged"), QStringLiteral("--worktree"),
                                              QStringLiteral("--"), path};
                co_await runGitChecked(folder, restoreArgs, QStringLiteral("git_restore"));
                continue;
            }
            // A file the last version does not have: discarding it removes it.
            const QStringList unstage{QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--cached"),
                                      QStringLiteral("--ignore-unmatch"), QStringLiteral("--"), path};
            co_await runGitChecked(folder, unstage, QStringLiteral("git_restore"));
            const std::optional<QString> target = PathConfinement::resolveRelative(folder, path, PathConfinement::LastLink::AsItself);
            // Directories are left alone, and a file that is already gone needs no further step.
            if (target && QFileInfo(*target).isFile())
                QFile::remove(*target);
        }
    }
    const Json body = co_await gitSnapshotReply(folder);
    co_return gitJsonReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> undoRoute(WorkspaceTransportRequest request)
{
    QString folder;
    if (auto refused = gitProjectFolder(request, folder))
        co_return *refused;
    const QString sha = jsonText(gitRequestBody(request), "sha").trimmed();
    // The shared check admits a "~1" suffix, but an undo must name the save itself and not its
    // parent.
    if (!EmbeddedWorkspaceGit::isAcceptedRevision(sha) || sha.contains(QLatin1Char('~')))
        co_return gitErrorReply(400, QStringLiteral("invalid_revision"));
    const QStringList headArgs{QStringLiteral("rev-parse"), QStringLiteral("HEAD")};
    const ProcessResult head = co_await runGitChecked(folder, headArgs, QStringLiteral("git_undo"));
    // rev-parse prints the full hash in lower case, so an abbreviated or upper-case sha is
    // compared as a prefix: "A1B2C3D" matches a head starting with "a1b2c3d". The word HEAD passes
    // the earlier check but is refused here, because "head" cannot begin a hexadecimal hash.
    if (!head.stdoutText.trimmed().startsWith(sha.toLower()))
        co_return gitErrorReply(409, QStringLiteral("git_undo"), QStringLiteral("Only the latest save can be undone"));
    // The first commit has no parent, so there would be nothing for the reset to move back to.
    const bool hasParent = co_await hasCommit(folder, QStringLiteral("HEAD~1"));
    if (!hasParent)
        co_return gitErrorReply(409, QStringLiteral("git_undo"), QStringLiteral("The initial save cannot be undone"));
    // Moves the branch back by one commit and brings the index and the tracked files to that
    // state.
    const QStringList resetArgs{QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"),
                                QStringLiteral("HEAD~1")};
    co_await runGitChecked(folder, resetArgs, QStringLiteral("git_undo"));
    const Json body = co_await gitSnapshotReply(folder);
    co_return gitJsonReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> seedRoute(WorkspaceTransportRequest request)
{
    QString folder;
    if (auto refused = gitProjectFolder(request, folder, false))
        co_return *refused;
    // An existing workspace is the user's work: it is never overwritten. One
    // that holds only the system's hidden metadata (brand identity, skills)
    // written while the project was being created is still new.
    const bool fresh = !QFileInfo(folder).isDir() || QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        co_return gitErrorReply(500, QStringLiteral("seed_failed"));
    // Fresh means that the folder is absent or has no visible entries: the filter used above omits
    // QDir::Hidden, so hidden entries do not count, while a single ordinary file stops the
    // seeding. A folder with work in it, or a process without a writer, still gets the ok reply.
    if (fresh && installedSeedWriter()) {
        const Json body = gitRequestBody(request);
        // A copy: the writer may be replaced while its files are written.
        const EmbeddedWorkspaceGit::SeedWriter writer = installedSeedWriter();
        co_await writer(folder, jsonText(body, "typeId").trimmed(), jsonText(body, "projectName"));
    }
    Json body = Json::object();
    body["ok"] = true;
    co_return gitJsonReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> machineRoute(WorkspaceTransportRequest request)
{
    // The plan comes from the project document and not from the folder, so this route answers even
    // when the workspace does not exist on disk. A missing document gives an empty plan name.
    const std::optional<QVariantMap> doc =
        co_await CRUDFirestore::instance().getDocument(QStringLiteral("Projects"), request.projectId);
    QString plan = doc ? doc->value(QStringLiteral("machinePlan")).toString().trimmed() : QString();
    // The stored text is passed through the plan table, and the id of the entry found is what gets
    // reported. An "auto" entry is then reported as "free".
    plan = ProjectMachinePlanHelper::byId(plan).id;
    if (plan == QLatin1String("auto"))
        plan = QStringLiteral("free");
    Json body = Json::object();
    body["status"] = "online";
    body["plan"] = plan.toStdString();
    body["busy"] = false;
    body["busyKind"] = "";
    co_return gitJsonReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> switchRoute(WorkspaceTransportRequest)
{
    Json body = Json::object();
    body["ok"] = true;
    co_return gitJsonReply(200, body);
}

// A route whose failures become the gateway's error replies.
EmbeddedWorkspaceTransport::RouteHandler gitGuarded(QCoro::Task<WorkspaceTransportReply> (*route)(WorkspaceTransportRequest))
{
    // The request comes in by reference, but the route may suspend and resume later. The copy
    // lives in this coroutine until the reply is ready.
    return [route](const WorkspaceTransportRequest &request) -> QCoro::Task<WorkspaceTransportReply> {
        const WorkspaceTransportRequest copy = request;
        std::optional<WorkspaceTransportReply> reply;
        QString failure;
        try {
            reply = co_await route(copy);
        } catch (...) {
            failure = errorText(std::current_exception());
        }
        if (reply)
            co_return *reply;
        // "git_add: fatal: bad path" gives the code "git_add", with the full text as the message.
        // A text with no colon, or with one at the very start, falls back to "git_failed".
        const qsizetype colon = failure.indexOf(QLatin1Char(':'));
        const QString code = colon > 0 ? failure.left(colon).trimmed() : QStringLiteral("git_failed");
        co_return gitErrorReply(500, code, failure);
    };
}

} // namespace

// Accepts HEAD or 7 to 40 hexadecimal digits, each with an optional "~1". So "HEAD~1" and
// "1a2b3c4" pass, while "main", "abc123" with its six digits, "HEAD~2" and anything starting with
// a dash do not. The \A and \z anchors cover the whole text, so a trailing newline fails as well.
// Routes rely on this before placing the value among git's arguments.
bool EmbeddedWorkspaceGit::isAcceptedRevision(const QString &revision)
{
    static const QRegularExpression accepted(QStringLiteral("\\A(?:HEAD|[0-9a-fA-F]{7,40})(?:~1)?\\z"));
    return accepted.match(revision).hasMatch();
}

// Replaces the earlier writer for later seed requests; a run already in progress keeps its own
// copy. Passing an empty writer turns seeding off.
void EmbeddedWorkspaceGit::setSeedWriter(SeedWriter writer)
{
    installedSeedWriter() = std::move(writer);
}

bool EmbeddedWorkspaceGit::hasSeedWriter() { return bool(installedSeedWriter()); }

void EmbeddedWorkspaceGit::install(EmbeddedWorkspaceTransport &transport)
{
    const QString get = QStringLiteral("GET");
    const QString post = QStringLiteral("POST");
    // Each handler is wrapped in gitGuarded, and a new route needs the same, because runGitChecked
    // reports failures by throwing. The files and show routes only read, but use POST since their
    // arguments come in a JSON body.
    transport.registerRoute(get, QStringLiteral("/v1/git"), gitGuarded(&snapshotRoute));
    transport.registerRoute(post, QStringLiteral("/v1/git/ensure"), gitGuarded(&ensureRoute));
    transport.registerRoute(post, QStringLiteral("/v1/git/commit"), gitGuarded(&commitRoute));
    transport.registerRoute(post, QStringLiteral("/v1/git/files"), gitGuarded(&filesRoute));
    transport.registerRoute(post, QStringLiteral("/v1/git/show"), gitGuarded(&showRoute));
    transport.registerRoute(post, QStringLiteral("/v1/git/restore"), gitGuarded(&restoreRoute));
    transport.registerRoute(post, QStringLiteral("/v1/git/undo"), gitGuarded(&undoRoute));
    transport.registerRoute(post, QStringLiteral("/v1/seed"), gitGuarded(&seedRoute));
    transport.registerRoute(get, QStringLiteral("/v1/machine"), gitGuarded(&machineRoute));
    transport.registerRoute(post, QStringLiteral("/v1/machine/switch"), gitGuarded(&switchRoute));
}

} // namespace orvane
