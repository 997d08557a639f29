#pragma once

#include "app/core/clock.h"
#include "app/platform/backend/document_snapshot.h"
#include "app/platform/backend/query.h"
#include "app/platform/backend/store_error.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace google::firestore::v1 {
class ListenResponse;
}
namespace grpc {
class ClientContext;
class Status;
} // namespace grpc

namespace orvane {

struct HostedStoreChannel;

// One listener's Listen stream: its one target (a document or a query), the
// documents the service says match it, and a result at every point where the
// service says they are consistent. A lost stream is opened again later from
// the last resume token; an existence filter that disagrees with what is held
// drops the token and starts over. A refusal (the target removed with a
// cause, permission denied, a bad request) is reported once and ends it.
// Lives on the UI thread; its stream is read on a thread of its own.
class HostedListenStream final : public QObject, public std::enable_shared_from_this<HostedListenStream> {
public:
    // Documents in query order (for a document target: none or that one).
    using ResultListener = std::function<void(const std::vector<DocumentSnapshot> &)>;
    using ErrorListener = std::function<void(const StoreError &)>;
    static constexpr int targetId = 1;

    HostedListenStream(std::shared_ptr<HostedStoreChannel> channel, std::optional<Query> query, QString documentPath,
                       ResultListener onResult, ErrorListener onError);
    ~HostedListenStream() override;

    void start();
    // Nothing is delivered after this.
    void stop();
    // Ended, or its latest result is of the service's state at `us` or later.
    bool consistentSince(qint64 us) const { return m_stopped || (m_current && m_consistentAtUs >= us); }

private:
    struct Worker;

    void open(bool renewToken);
    void openWith(const std::string &token);
    void received(quint64 generation, const google::firestore::v1::ListenResponse &response);
    void ended(quint64 generation, const grpc::Status &status);
    void apply(const google::firestore::v1::ListenResponse &response);
    void deliverConsistent();
    void fail(const StoreError &error);
    void closeWorker();
    void scheduleReconnect();
    std::vector<DocumentSnapshot> ordered() const;

    std::shared_ptr<HostedStoreChannel> m_channel;
    std::optional<Query> m_query;
    QString m_documentPath;
    ResultListener m_onResult;
    ErrorListener m_onError;

    std::unique_ptr<Worker> m_worker;
    quint64 m_generation = 0;
    bool m_stopped = false;
    bool m_renewedToken = false;
    bool m_current = false;
    std::string m_resumeToken;
    qint64 m_consistentAtUs = -1;
    std::map<QString, DocumentSnapshot> m_documents;
    qint64 m_reconnectDelayMs;
    TimerHandle m_reconnect;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvane
