/*
 * Serves scripted replies from a real HTTP server on its own threads while the test runs on
 * another. Requests pass through one shared handler into answer(), which records them and picks
 * the reply. The queue, handler, request log and flags are shared between these threads and
 * guarded by m_mutex.
 */
#include "tests/support/fake_http_server.h"

#include <httplib.h>

#include <chrono>

namespace orvane::test {

FakeHttpServer::FakeHttpServer() : m_server(std::make_unique<httplib::Server>())
{
    auto handle = [this](const httplib::Request &req, httplib::Response &res) {
        FakeRequest fr;
        fr.method = QByteArray::fromStdString(req.method);
        fr.path = QString::fromStdString(req.path);
        std::string query;
        for (const auto &[k, v] : req.params) {
            if (!query.empty())
                query += '&';
            query += k + "=" + v;
        }
        fr.query = QString::fromStdString(query);
        for (const auto &[k, v] : req.headers)
            fr.headers.insert(QByteArray::fromStdString(k).toLower(), QByteArray::fromStdString(v));
        fr.body = QByteArray::fromStdString(req.body);
        FakeResponse reply = answer(fr);
        if (reply.hold) {
            std::unique_lock lock(m_mutex);
            // Waiting gives up after 30 seconds so that a forgotten release() cannot hang the run.
            // The release flag is never reset, so replies held after release() go out at once.
            m_released.wait_for(lock, std::chrono::seconds(30), [this] { return m_releasedFlag || m_stopping; });
        }
        res.status = reply.status;
        for (const auto &h : reply.headers)
            res.set_header(h.first.toStdString(), h.second.toStdString());
        res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    };
    m_server->Get(".*", handle);
    m_server->Post(".*", handle);
    m_server->Put(".*", handle);
    m_server->Patch(".*", handle);
    m_server->Delete(".*", handle);
    m_server->Options(".*", handle);
    // With several workers, a held reply occupies one thread while other requests are still
    // answered.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(8); };
    // One request per connection: idle keep-alive connections would hold the
    // server open for seconds when a test ends.
    m_server->set_keep_alive_max_count(1);
    // Binding happens before the thread starts, so the port is known to url() as soon as the
    // constructor returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpServer::~FakeHttpServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Held replies must be woken before the join; otherwise their workers could delay shutdown
    // until the 30 seconds are up.
    m_released.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QUrl FakeHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void FakeHttpServer::enqueue(FakeResponse response)
{
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(response));
}

void FakeHttpServer::setHandler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void FakeHttpServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_releasedFlag = true;
    }
    m_released.notify_all();
}

QList<FakeRequest> FakeHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int FakeHttpServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_requests.size());
}

FakeResponse FakeHttpServer::answer(const FakeRequest &request)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
        if (!m_queue.empty()) {
            FakeResponse r = std::move(m_queue.front());
            m_queue.pop_front();
            return r;
        }
        // Copied under the lock but called outside it, so a handler may itself call enqueue() or
        // requestCount() without deadlocking on the non-recursive mutex.
        handler = m_handler;
    }
    if (handler)
        return handler(request);
    FakeResponse notFound;
    notFound.status = 404;
    notFound.body = "not found";
    notFound.contentType = "text/plain";
    return notFound;
}

} // namespace orvane::test
