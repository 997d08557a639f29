#pragma once

#include "app/core/subscription.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <csignal>
#include <functional>
#include <memory>

class QProcess;

namespace orvane {

// Handle of a child started by SafeProcessHelper::start, with its three
// standard streams piped. The child runs on when the handle is dropped; the
// underlying QProcess lives until the child exits.
class OrvaneProcess {
public:
    using ChunkListener = std::function<void(const QByteArray &chunk)>;

    ~OrvaneProcess();
    OrvaneProcess(const OrvaneProcess &) = delete;
    OrvaneProcess &operator=(const OrvaneProcess &) = delete;

    qint64 pid() const;

    // Chunks of standard output / standard error. Chunks that arrive before
    // the first listener are kept for it; `onDone` runs once the stream has
    // ended (at once when it already has).
    Subscription listenStdout(ChunkListener onChunk, std::function<void()> onDone = {});
    Subscription listenStderr(ChunkListener onChunk, std::function<void()> onDone = {});

    // Resolves when the child has exited and both output streams have ended.
    QCoro::Task<int> exitCode();
    QCoro::Task<void> outputDone();
    bool hasExited() const;

    // Standard input never raises: writes after the child has gone are dropped.
    void writeBytes(const QByteArray &bytes);
    QCoro::Task<void> closeStdin();

    // Sends `signal` to the child and everything it started in its process
    // group; true when the signal was sent.
    bool kill(int signal = SIGTERM);

    struct State;

private:
    friend class SafeProcessHelper;
    explicit OrvaneProcess(QProcess *process);

    std::shared_ptr<State> m_state;
};

} // namespace orvane
