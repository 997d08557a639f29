/*
 * Answers the start, poll and cancel routes of a web build by serving a site that already lies in
 * the project folder. Start settles the outcome at once and stores it as the project's run; poll
 * only reads that run, and cancel ends its serving but keeps the record. The runs live in one
 * table shared by the three routes, keyed by the trimmed project id, so a project has at most one
 * run and one served site.
 */
#include "app/workspace/embedded_workspace_web_build.h"

#include "app/core/ordered_json.h"
#include "app/core/path_confinement.h"
#include "app/workspace/embedded_workspace_site.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "app/workspace/workspace_json.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QUrlQuery>
#include <QUuid>

namespace orvane {

namespace {

// The latest run of one project. Poll copies its fields into the reply and leaves out previewUrl
// and error while they are empty.
struct EmbeddedWebBuildRun {
    QString buildId;
    QString status; // "ready", "error" or "cancelled"
    QString previewUrl;
    QString error;
    QString log;
    // The application object owns the site. The guarded pointer turns null when the site is
    // destroyed first, so the table never holds a dangling one.
    QPointer<EmbeddedWorkspaceSite> site;
};

QHash<QString, EmbeddedWebBuildRun> &embeddedWebBuildRuns()
{
    static QHash<QString, EmbeddedWebBuildRun> runs;
    return runs;
}

// Stops the serving at once and leaves the deletion to the event loop. The pointer is cleared, so
// a second call for the same run does nothing.
void embeddedWebBuildEndServing(EmbeddedWebBuildRun &run)
{
    if (run.site) {
        run.site->stop();
        run.site->deleteLater();
    }
    run.site.clear();
}

WorkspaceTransportReply embeddedWebBuildReply(int status, const Json &body)
{
    return WorkspaceTransportReply{status, QByteArray::fromStdString(body.dump()), QByteArrayLiteral("application/json")};
}

Json embeddedWebBuildBody(const WorkspaceTransportRequest &request) { return workspaceRequestBodyObject(request.body); }

// The folder whose index.html is the site, as listed; empty when none.
QString embeddedWebBuildSiteRoot(const QString &projectFolder, QString &shownAs)
{
    // The order is the precedence: an index.html at the project root wins over one in "out", and
    // that one over "build/web". The empty entry stands for the root itself.
    static const QStringList candidates{QString(), QStringLiteral("out"), QStringLiteral("build/web")};
    for (const QString &candidate : candidates) {
        const std::optional<QString> root = candidate.isEmpty() ? std::optional<QString>(projectFolder)
                                                                : PathConfinement::resolveRelative(projectFolder, candidate);
        if (!root)
            continue;
        const std::optional<QString> index = PathConfinement::resolveRelative(*root, QStringLiteral("index.html"));
        if (index && QFileInfo(*index).isFile()) {
            shownAs = candidate.isEmpty() ? QStringLiteral("the project folder") : candidate + QLatin1Char('/');
            return *root;
        }
    }
    return QString();
}

QCoro::Task<WorkspaceTransportReply> embeddedWebBuildStart(WorkspaceTransportRequest request)
{
    const QString folder = EmbeddedWorkspaceTransport::projectFolder(request.projectId);
    if (folder.isEmpty()) {
        Json body = Json::object();
        body["error"] = "invalid_project";
        co_return embeddedWebBuildReply(400, body);
    }
    // The reference points into the hash and would not survive another insertion. Nothing is
    // awaited before the last use of run, so no other start can get in between.
    EmbeddedWebBuildRun &run = embeddedWebBuildRuns()[request.projectId.trimmed()];
    // The old site has to be stopped before the run is overwritten, since the run holds the only
    // pointer to it here.
    embeddedWebBuildEndServing(run);
    run = EmbeddedWebBuildRun{};
    run.buildId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString shownAs;
    const QString root = QFileInfo(folder).isDir() ? embeddedWebBuildSiteRoot(folder, shownAs) : QString();
    // A project without a site still gets a 200 and a buildId; the failure shows in the status
    // that poll returns.
    if (root.isEmpty()) {
        run.status = QStringLiteral("error");
        run.error = EmbeddedWorkspaceWebBuild::notConfiguredMessage;
    } else {
        auto *site = new EmbeddedWorkspaceSite(root, QCoreApplication::instance());
        if (site->start()) {
            run.site = site;
            run.status = QStringLiteral("ready");
            run.previewUrl = site->address();
            run.log = QStringLiteral("Serving the built site in ") + shownAs + QLatin1Char('\n');
        } else {
            // The site never got a port and is not yet stored in the run, so it can be deleted
            // directly.
            delete site;
            run.status = QStringLiteral("error");
            run.error = QStringLiteral("Could not serve the built site on this computer.");
        }
    }
    Json body = Json::object();
    body["buildId"] = run.buildId.toStdString();
    co_return embeddedWebBuildReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> embeddedWebBuildPoll(WorkspaceTransportRequest request)
{
    const auto found = embeddedWebBuildRuns().constFind(request.projectId.trimmed());
    Json body = Json::object();
    // An unknown project is reported as a failed build in a 200 reply, not as an HTTP error.
    if (found == embeddedWebBuildRuns().constEnd()) {
        body["status"] = "error";
        body["error"] = "build_not_found";
        co_return embeddedWebBuildReply(200, body);
    }
    const int query = request.pathWithQuery.indexOf(QLatin1Char('?'));
    const QUrlQuery items(query < 0 ? QString() : request.pathWithQuery.mid(query + 1));
    bool ok = false;
    // The caller passes the logLength of its last poll as "after" and gets only what was added
    // since. With a log of 40 characters, after=30 yields the last 10 and after=40 an empty text;
    // a missing, negative or unreadable value yields the whole log.
    const qsizetype after = std::max<qsizetype>(0, items.queryItemValue(QStringLiteral("after")).toLongLong(&ok));
    body["status"] = found->status.toStdString();
    body["log"] = found->log.mid(ok ? after : 0).toStdString();
    body["logLength"] = found->log.size();
    if (!found->previewUrl.isEmpty())
        body["previewUrl"] = found->previewUrl.toStdString();
    if (!found->error.isEmpty())
        body["error"] = found->error.toStdString();
    co_return embeddedWebBuildReply(200, body);
}

QCoro::Task<WorkspaceTransportReply> embeddedWebBuildCancel(WorkspaceTransportRequest request)
{
    const QString buildId = jsonText(embeddedWebBuildBody(request), "buildId").trimmed();
    const auto found = embeddedWebBuildRuns().find(request.projectId.trimmed());
    // A cancel that names an older build must not stop the current one; a cancel without a buildId
    // applies to whatever run there is. The reply is ok in either case, also when nothing was
    // found.
    if (found != embeddedWebBuildRuns().end() && (buildId.isEmpty() || buildId == found->buildId)) {
        embeddedWebBuildEndServing(*found);
        found->status = QStringLiteral("cancelled");
        found->previewUrl.clear();
    }
    Json body = Json::object();
    body["ok"] = true;
    co_return embeddedWebBuildReply(200, body);
}

} // namespace

void EmbeddedWorkspaceWebBuild::install(EmbeddedWorkspaceTransport &transport)
{
    transport.registerRoute(QStringLiteral("POST"), QStringLiteral("/v1/build-web"), &embeddedWebBuildStart);
    transport.registerRoute(QStringLiteral("GET"), QStringLiteral("/v1/build-web"), &embeddedWebBuildPoll);
    transport.registerRoute(QStringLiteral("POST"), QStringLiteral("/v1/build-web/cancel"), &embeddedWebBuildCancel);
}

void EmbeddedWorkspaceWebBuild::stopAll()
{
    for (EmbeddedWebBuildRun &run : embeddedWebBuildRuns())
        embeddedWebBuildEndServing(run);
    // Emptying the table makes later polls answer "build_not_found".
    embeddedWebBuildRuns().clear();
}

} // namespace orvane
