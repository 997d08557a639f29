#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrlQuery>

#include <functional>

class QHostAddress;
class QTcpServer;
class QTcpSocket;

namespace orvane {

// One request as the loopback listener read it.
struct LoopbackHttpRequest {
    static constexpr qsizetype maxRequestLine = 8 * 1024;
    static constexpr qsizetype maxHeaderBytes = 32 * 1024;
    static constexpr qsizetype maxBodyBytes = 64 * 1024;

    QByteArray method;
    QString path;
    QUrlQuery query;
    bool hasQuery = false;
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
    // The request line or headers could not be read (too long, not HTTP).
    bool malformed = false;

    // Parses a complete head and body; none while more bytes are needed.
    static std::optional<LoopbackHttpRequest> parse(const QByteArray &buffer);
};

// Answers one request; later calls do nothing.
class LoopbackResponder {
public:
    LoopbackResponder() = default;
    explicit LoopbackResponder(QTcpSocket *socket);
    // withBody false answers a HEAD: the same head, the length of the body
    // that a GET would carry, and no body.
    void send(int status, const QByteArray &contentType, const QByteArray &body,
              const QList<QPair<QByteArray, QByteArray>> &headers = {}, bool withBody = true);
    bool isOpen() const;

private:
    QPointer<QTcpSocket> m_socket;
};

// A plain HTTP listener on a loopback address (sign-in, the embedded preview
// site).
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const LoopbackHttpRequest &, LoopbackResponder)>;

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    // Port 0 picks a free one. False when the address cannot be bound;
    // addressInUse tells whether another listener holds it.
    bool listen(quint16 port, bool *addressInUse = nullptr);
    // The same on another loopback address (the IPv6 loopback, ::1).
    bool listen(const QHostAddress &address, quint16 port, bool *addressInUse = nullptr);
    QString errorString() const;
    quint16 port() const;
    bool isListening() const;
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Stops listening and drops every open connection.
    void close();

private:
    void onNewConnection();

    QTcpServer *m_server = nullptr;
    Handler m_handler;
    QList<QPointer<QTcpSocket>> m_sockets;
};

QByteArray htmlEscape(const QString &text);

} // namespace orvane
