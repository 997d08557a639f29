/*
 * Serves the files of one folder over loopback HTTP. The constructor draws the token and hooks
 * handle() into the server, start() binds a port, and address() joins port and token into the base
 * URL. A request then runs through handle(), which checks its form, method, token and path in that
 * order before a file is opened.
 */
#include "app/workspace/embedded_workspace_site.h"

#include "app/core/path_confinement.h"
#include "app/platform/loopback_http_server.h"
#include "app/workspace/git_dir_name.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QUrl>

namespace orvane {

namespace {

QString embeddedSiteToken()
{
    // Four 32-bit words are 16 bytes, so the token is 32 hex digits and needs no escaping in a
    // URL.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

void embeddedSiteNotFound(LoopbackResponder &responder, bool withBody)
{
    responder.send(404, "text/plain", "Not Found", {}, withBody);
}

} // namespace

EmbeddedWorkspaceSite::EmbeddedWorkspaceSite(QString rootFolder, QObject *parent)
    : QObject(parent), m_root(std::move(rootFolder)), m_token(embeddedSiteToken()),
      m_server(new LoopbackHttpServer(this))
{
    // The server is a child of this object and is closed in the destructor, so the captured this
    // stays valid while requests come in.
    m_server->setHandler(
        [this](const LoopbackHttpRequest &request, LoopbackResponder responder) { handle(request, responder); });
}

EmbeddedWorkspaceSite::~EmbeddedWorkspaceSite() { stop(); }

// Port 0 lets the system choose. A second call while listening binds nothing new, so the address
// stays the same.
bool EmbeddedWorkspaceSite::start() { return m_server->isListening() || m_server->listen(0); }

void EmbeddedWorkspaceSite::stop() { m_server->close(); }

QString EmbeddedWorkspaceSite::address() const
{
    if (!m_server->isListening())
        return QString();
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_server->port()) + QLatin1Char('/') + m_token +
           QLatin1Char('/');
}

void EmbeddedWorkspaceSite::handle(const LoopbackHttpRequest &request, LoopbackResponder responder) const
{
    const bool head = request.method == "HEAD";
    if (request.malformed) {
        responder.send(400, "text/plain", "Bad Request");
        return;
    }
    if (!head && request.method != "GET") {
        responder.send(405, "text/plain", "Method Not Allowed", {{"Allow", "GET, HEAD"}});
        return;
    }
    // "/<token>" and "/<token>/" both leave rest empty and lead to index.html; "/<token>x" matches
    // neither form and gets a 404.
    const QString prefix = QLatin1Char('/') + m_token;
    QString rest;
    if (request.path == prefix)
        rest = QString();
    else if (request.path.startsWith(prefix + QLatin1Char('/')))
        rest = request.path.mid(prefix.size() + 1);
    else
        return embeddedSiteNotFound(responder, !head);
    // Decoded before any check: "%2e%2e" is ".." to whoever resolves it.
    QString relative = QUrl::fromPercentEncoding(rest.toUtf8());
    // A folder is answered with its index page: "docs/" becomes "docs/index.html".
    if (relative.isEmpty() || relative.endsWith(QLatin1Char('/')))
        relative += QStringLiteral("index.html");
    if (touchesGitDir(relative))
        return embeddedSiteNotFound(responder, !head);
    const std::optional<QString> resolved = PathConfinement::resolveRelative(m_root, relative);
    if (!resolved)
        return embeddedSiteNotFound(responder, !head);
    // A link inside the folder may carry a plain name and still lead outside or into ".git", so
    // the place it ends at is checked as well as the name asked for.
    const std::optional<QString> real =
        PathConfinement::realRelative(m_root, *resolved, PathConfinement::LastLink::Follow);
    if (!real || touchesGitDir(*real) || !QFileInfo(*resolved).isFile())
        return embeddedSiteNotFound(responder, !head);
    QFile file(*resolved);
    if (!file.open(QIODevice::ReadOnly))
        return embeddedSiteNotFound(responder, !head);
    const QByteArray bytes = file.readAll();
    static const QMimeDatabase types;
    // The type follows from the file name alone; the nosniff header makes the browser keep to it.
    const QByteArray type = types.mimeTypeForFile(*resolved, QMimeDatabase::MatchExtension).name().toLatin1();
    responder.send(200, type, bytes, {{"X-Content-Type-Options", "nosniff"}}, !head);
}

} // namespace orvane
