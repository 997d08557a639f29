#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

namespace orvane::test {

struct FakeRequest {
    QByteArray method;
    QString path;  // without the query
    QString query; // raw query text
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};

struct FakeResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    // Holds the reply until release() or the server stops (time-out tests).
    bool hold = false;
};

// A loopback HTTP server on 127.0.0.1 with an ephemeral port, scripted per
// request: queued replies are used first, then the handler, then 404.
class FakeHttpServer {
public:
    using Handler = std::function<FakeResponse(const FakeRequest &)>;

    FakeHttpServer();
    ~FakeHttpServer();

    int port() const { return m_port; }
    QUrl url(const QString &path = QStringLiteral("/")) const;

    void enqueue(FakeResponse response);
    void setHandler(Handler handler);
    void release(); // lets held replies go

    QList<FakeRequest> requests() const;
    int requestCount() const;

private:
    FakeResponse answer(const FakeRequest &request);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_releasedFlag = false;
    bool m_stopping = false;
    std::deque<FakeResponse> m_queue;
    Handler m_handler;
    QList<FakeRequest> m_requests;
};

} // namespace orvane::test
