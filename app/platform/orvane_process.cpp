#include "app/platform/orvane_process.h"

#include <QFuture>
#include <QPointer>
#include <QProcess>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <map>
#include <signal.h>
#include <sys/types.h>

namespace orvane {

struct OrvaneProcess::State {
    struct ChannelListener {
        OrvaneProcess::ChunkListener onChunk;
        std::function<void()> onDone;
    };

    // One output stream of the child. Until someone listens, chunks wait, so a
    // caller that subscribes after start() loses nothing.
    struct OutputChannel {
        std::map<quint64, std::shared_ptr<ChannelListener>> listeners;
        quint64 nextId = 0;
        QList<QByteArray> waiting;
        bool everListened = false;
        bool done = false;

        void deliver(const QByteArray &chunk)
        {
            if (chunk.isEmpty())
                return;
            if (!everListened) {
                waiting.append(chunk);
                return;
            }
            for (const auto &listener : snapshot()) {
                if (listener->onChunk)
                    listener->onChunk(chunk);
            }
        }

        void finish()
        {
            if (done)
                return;
            done = true;
            for (const auto &listener : snapshot()) {
                if (listener->onDone)
                    listener->onDone();
            }
        }

        // The subscription holds the process state weakly: a handle that is
        // cancelled after the state has gone does nothing.
        Subscription listen(const std::shared_ptr<State> &owner, OrvaneProcess::ChunkListener onChunk,
                            std::function<void()> onDone)
        {
            const quint64 id = ++nextId;
            auto listener = std::make_shared<ChannelListener>(ChannelListener{std::move(onChunk), std::move(onDone)});
            listeners.emplace(id, listener);
            if (!everListened) {
                everListened = true;
                for (const QByteArray &chunk : std::exchange(waiting, {})) {
                    if (listener->onChunk)
                        listener->onChunk(chunk);
                }
            }
            if (done && listener->onDone)
                listener->onDone();
            std::weak_ptr<State> weak = owner;
            return Subscription([weak, this, id] {
                if (auto alive = weak.lock())
                    listeners.erase(id);
            });
        }

        std::vector<std::shared_ptr<ChannelListener>> snapshot() const
        {
            std::vector<std::shared_ptr<ChannelListener>> out;
            for (const auto &[id, listener] : listeners)
                out.push_back(listener);
            return out;
        }
    };

    QPointer<QProcess> process;
    qint64 pid = 0;
    OutputChannel out;
    OutputChannel err;
    bool exited = false;
    bool stdinClosed = false;
    QPromise<int> exitPromise;
    QFuture<int> exitFuture;
    QPromise<void> outputPromise;
    QFuture<void> outputFuture;
    std::shared_ptr<QPromise<void>> stdinDrained;

    void settleStdinDrained()
    {
        if (auto drained = std::exchange(stdinDrained, nullptr))
            drained->finish();
    }

    void onFinished(int code, QProcess::ExitStatus status)
    {
        if (exited)
            return;
        exited = true;
        if (process) {
            out.deliver(process->readAllStandardOutput());
            err.deliver(process->readAllStandardError());
        }
        out.finish();
        err.finish();
        outputPromise.finish();
        settleStdinDrained();
        exitPromise.addResult(status == QProcess::CrashExit ? -code : code);
        exitPromise.finish();
        if (process)
            process->deleteLater();
    }
};

OrvaneProcess::OrvaneProcess(QProcess *process) : m_state(std::make_shared<State>())
{
    auto state = m_state;
    state->process = process;
    state->pid = process->processId();
    state->exitPromise.start();
    state->exitFuture = state->exitPromise.future();
    state->outputPromise.start();
    state->outputFuture = state->outputPromise.future();

    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [state] {
        if (state->process)
            state->out.deliver(state->process->readAllStandardOutput());
    });
    QObject::connect(process, &QProcess::readyReadStandardError, process, [state] {
        if (state->process)
            state->err.deliver(state->process->readAllStandardError());
    });
    QObject::connect(process, &QProcess::bytesWritten, process, [state] {
        if (state->process && state->process->bytesToWrite() == 0)
            state->settleStdinDrained();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [state](int code, QProcess::ExitStatus status) { state->onFinished(code, status); });
    // Write errors (a child that exited without reading its input) are
    // dropped here; a crash is followed by finished().
    QObject::connect(process, &QProcess::errorOccurred, process, [](QProcess::ProcessError) {});
    // Whatever Qt read before the handle existed.
    state->out.deliver(process->readAllStandardOutput());
    state->err.deliver(process->readAllStandardError());
    if (process->state() == QProcess::NotRunning)
        state->onFinished(process->exitCode(), process->exitStatus());
}

OrvaneProcess::~OrvaneProcess() = default;

qint64 OrvaneProcess::pid() const { return m_state->pid; }

Subscription OrvaneProcess::listenStdout(ChunkListener onChunk, std::function<void()> onDone)
{
    return m_state->out.listen(m_state, std::move(onChunk), std::move(onDone));
}

Subscription OrvaneProcess::listenStderr(ChunkListener onChunk, std::function<void()> onDone)
{
    return m_state->err.listen(m_state, std::move(onChunk), std::move(onDone));
}

QCoro::Task<int> OrvaneProcess::exitCode()
{
    // The state, not the handle, carries the future: the caller may drop the
    // handle while waiting.
    QFuture<int> future = m_state->exitFuture;
    co_return co_await future;
}

QCoro::Task<void> OrvaneProcess::outputDone()
{
    QFuture<void> future = m_state->outputFuture;
    co_await future;
}

bool OrvaneProcess::hasExited() const { return m_state->exited; }

void OrvaneProcess::writeBytes(const QByteArray &bytes)
{
    auto &state = *m_state;
    if (state.exited || state.stdinClosed || !state.process || bytes.isEmpty())
        return;
    state.process->write(bytes);
}

QCoro::Task<void> OrvaneProcess::closeStdin()
{
    auto state = m_state;
    if (state->exited || state->stdinClosed || !state->process)
        co_return;
    state->stdinClosed = true;
    state->process->closeWriteChannel();
    if (state->process->bytesToWrite() == 0)
        co_return;
    if (!state->stdinDrained) {
        state->stdinDrained = std::make_shared<QPromise<void>>();
        state->stdinDrained->start();
    }
    QFuture<void> drained = state->stdinDrained->future();
    co_await drained;
}

bool OrvaneProcess::kill(int signal)
{
    const auto &state = *m_state;
    // An exited child may already be reaped and its pid reused.
    if (state.exited || state.pid <= 0)
        return false;
    if (::kill(pid_t(-state.pid), signal) == 0)
        return true;
    return ::kill(pid_t(state.pid), signal) == 0;
}

} // namespace orvane
