#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

class LoopbackHttpServer;
struct LoopbackHttpRequest;
class LoopbackResponder;

// One listening capture of the Firebase sign-in's redirect. It completes
// once, with the code or with none; the servers keep answering pages until
// close().
class FirebaseOAuthLoopbackCapture {
public:
    static constexpr qint64 kWaitForCodeMs = 300 * 1000;

    FirebaseOAuthLoopbackCapture(QString redirectUri, QString expectedState,
                                 QList<std::shared_ptr<LoopbackHttpServer>> servers);
    ~FirebaseOAuthLoopbackCapture();
    FirebaseOAuthLoopbackCapture(const FirebaseOAuthLoopbackCapture &) = delete;
    FirebaseOAuthLoopbackCapture &operator=(const FirebaseOAuthLoopbackCapture &) = delete;

    const QString &redirectUri() const { return m_redirectUri; }
    // The code, or none when the capture completed without one or 300 s
    // passed first.
    QCoro::Task<std::optional<QString>> waitForCode();
    // Completes with none when nothing came yet, then stops every server.
    void close();

    struct Completion;

private:
    void handleRequest(const LoopbackHttpRequest &request, LoopbackResponder responder);

    QString m_redirectUri;
    QString m_expectedState;
    std::shared_ptr<Completion> m_completion;
    QList<std::shared_ptr<LoopbackHttpServer>> m_servers;
};

} // namespace orvane
