#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

class LoopbackHttpServer;
struct LoopbackHttpRequest;
class LoopbackResponder;

// One listening capture of the Figma sign-in's redirect. The result is
// completed once, with the code or with none; the servers answer until
// close().
class FigmaOAuthLoopbackCapture : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kWaitForCodeMs = 300 * 1000;

    FigmaOAuthLoopbackCapture(QString redirectUri, QString expectedState,
                              QList<std::shared_ptr<LoopbackHttpServer>> servers);
    ~FigmaOAuthLoopbackCapture() override;

    const QString &redirectUri() const { return m_redirectUri; }
    bool isCompleted() const { return m_done; }
    // The code, or none when the capture completed without one or 300 s
    // passed first.
    QCoro::Task<std::optional<QString>> waitForCode();
    // Completes with none when nothing came yet, then stops every server and
    // drops their connections.
    void close();

signals:
    void completed();

private:
    void complete(std::optional<QString> code);
    void handleRequest(const LoopbackHttpRequest &request, LoopbackResponder responder);

    QString m_redirectUri;
    QString m_expectedState;
    QList<std::shared_ptr<LoopbackHttpServer>> m_servers;
    bool m_done = false;
    std::optional<QString> m_code;
};

// Starts the local server that receives the Figma sign-in's redirect.
class FigmaOAuthLoopbackHelper {
public:
    static constexpr int kDefaultLoopbackPort = 47826;

    // 47826 unless a test moves it.
    static int loopbackPort();
    static void setLoopbackPort(int port);
    // "http://127.0.0.1:47826/callback" on the default port.
    static QString redirectUri();

    // Waits until the port is free (holders are never stopped), binds
    // 127.0.0.1 (required) and ::1 (when it can).
    static QCoro::Task<std::shared_ptr<FigmaOAuthLoopbackCapture>> start(QString state);
};

} // namespace orvane
