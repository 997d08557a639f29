#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// Each sign-in flow frees its fixed redirect port here before it binds it
// (accounts 47823, Firebase tools 47825, Figma 47826). A port held by another
// process is never taken from it: no process is signalled, the wait runs its
// course and the failure names who holds the port.
class PreviewPortHelper {
public:
    static constexpr int kAttempts = 10;
    static constexpr qint64 kStepMs = 100;
    static constexpr qint64 kProbeSettleMs = 40;

    static QString portInUseMessage(int port);
    // Completes once 127.0.0.1:port can be bound; after ten probes with
    // growing waits (5.5 s in all) fails with portInUseMessage(), followed
    // by the last holder detail in brackets when one was found.
    static QCoro::Task<void> ensureLoopbackPortAvailable(int port);
    // Binds and closes a listener on 127.0.0.1:port, then lets 40 ms pass.
    static QCoro::Task<bool> isLoopbackPortAvailable(int port);
    // Ends nobody: fails with "held by pid N" (every holder found among this
    // user's processes) when a process listens on the port.
    static QCoro::Task<void> releaseLoopbackPort(int port);
    // The processes of this user listening on the port over TCP (IPv4 and
    // IPv6), in the order found.
    static QList<qint64> listeningPids(int port);
};

} // namespace orvane
