#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// TCP reachability probes: can a connection to host:port be opened within a
// time limit (project clock)? The connection is closed at once; nothing is
// sent. Probes never throw.
class TcpProbe {
public:
    struct Target {
        QString host;
        quint16 port = 0;
    };

    static QCoro::Task<bool> canConnect(QString host, quint16 port, qint64 timeoutMs);
    // Probes all targets in parallel: true as soon as one connects, false
    // once every one has failed or timed out.
    static QCoro::Task<bool> anyConnects(QList<Target> targets, qint64 timeoutMs);
};

} // namespace orvane
