#include "app/platform/loopback_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace orvane {

std::optional<LoopbackHttpRequest> LoopbackHttpRequest::parse(const QByteArray &buffer)
{
    LoopbackHttpRequest request;
    const qsizetype lineEnd = buffer.indexOf("\r\n");
    if (lineEnd < 0) {
        if (buffer.size() > maxRequestLine) {
            request.malformed = true;
            return request;
        }
        return std::nullopt;
    }
    if (lineEnd > maxRequestLine) {
        request.malformed = true;
        return request;
    }
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer.size() > maxHeaderBytes) {
            request.malformed = true;
            return request;
        }
        return std::nullopt;
    }
    const QList<QByteArray> parts = buffer.left(lineEnd).split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.") || parts[1].isEmpty()) {
        request.malformed = true;
        return request;
    }
    request.method = parts[0];
    const QByteArray target = parts[1];
    const qsizetype question = target.indexOf('?');
    request.path = QString::fromUtf8(question < 0 ? target : target.left(question));
    if (question >= 0) {
        request.hasQuery = question + 1 < target.size();
        request.query.setQuery(QString::fromUtf8(target.mid(question + 1)));
    }
    const QList<QByteArray> headerLines = buffer.mid(lineEnd + 2, headEnd - lineEnd - 2).split('\n');
    for (const QByteArray &raw : headerLines) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    bool ok = true;
    const qsizetype length = request.headers.value("content-length", "0").toLongLong(&ok);
    if (!ok || length < 0 || length > maxBodyBytes) {
        request.malformed = true;
        return request;
    }
    if (buffer.size() - headEnd - 4 < length)
        return std::nullopt;
    request.body = buffer.mid(headEnd + 4, length);
    return request;
}

LoopbackResponder::LoopbackResponder(QTcpSocket *socket) : m_socket(socket) {}

bool LoopbackResponder::isOpen() const { return m_socket && m_socket->state() == QAbstractSocket::ConnectedState; }

void LoopbackResponder::send(int status, const QByteArray &contentType, const QByteArray &body,
                             const QList<QPair<QByteArray, QByteArray>> &headers, bool withBody)
{
    if (!m_socket)
        return;
    const QByteArray reason = status == 200   ? "OK"
                              : status == 302 ? "Found"
                              : status == 400 ? "Bad Request"
                              : status == 405 ? "Method Not Allowed"
                                              : "Not Found";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nCache-Control: no-store\r\nConnection: close\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    m_socket->write(withBody ? head + "\r\n" + body : head + "\r\n");
    // Into the kernel now: the listener may be closed right after this.
    m_socket->flush();
    m_socket->disconnectFromHost();
    m_socket.clear();
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onNewConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() { close(); }

bool LoopbackHttpServer::listen(quint16 port, bool *addressInUse)
{
    return listen(QHostAddress(QHostAddress::LocalHost), port, addressInUse);
}

QString LoopbackHttpServer::errorString() const { return m_server->errorString(); }

bool LoopbackHttpServer::listen(const QHostAddress &address, quint16 port, bool *addressInUse)
{
    if (!address.isLoopback()) {
        if (addressInUse)
            *addressInUse = false;
        return false;
    }
    const bool ok = m_server->listen(address, port);
    if (addressInUse)
        *addressInUse = !ok && m_server->serverError() == QAbstractSocket::AddressInUseError;
    return ok;
}

quint16 LoopbackHttpServer::port() const { return m_server->serverPort(); }

bool LoopbackHttpServer::isListening() const { return m_server->isListening(); }

void LoopbackHttpServer::close()
{
    m_server->close();
    for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
        if (socket) {
            socket->abort();
            socket->deleteLater();
        }
    }
    m_sockets.clear();
}

void LoopbackHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_sockets.append(socket);
        auto buffer = std::make_shared<QByteArray>();
        auto handled = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, handled] {
            if (*handled)
                return;
            buffer->append(socket->readAll());
            auto request = LoopbackHttpRequest::parse(*buffer);
            if (!request)
                return;
            *handled = true;
            if (m_handler)
                m_handler(*request, LoopbackResponder(socket));
            else
                LoopbackResponder(socket).send(404, "text/plain", "Not Found");
        });
    }
}

QByteArray htmlEscape(const QString &text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;")).toUtf8(); }

} // namespace orvane
