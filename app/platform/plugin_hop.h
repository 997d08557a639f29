#pragma once

#include "app/platform/platform_task_runner.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orvane {

// The receiving end of one live stream: what a back-end layer feeds and
// what the application listens to. Only ever called on the platform thread.
class PlatformEventSink {
public:
    virtual ~PlatformEventSink() = default;
    virtual void success(const QVariant &event) = 0;
    virtual void error(const QString &code, const QString &message, const QVariant &details) = 0;
    virtual void endOfStream() = 0;
};

// Shared between a stream's wrapper and the tasks it posts. The mutex is
// held while the inner sink is called, so calls into one stream never
// overlap each other or the release.
struct PlatformEventSinkState {
    std::mutex mutex;
    std::unique_ptr<PlatformEventSink> inner;
    bool open = true;

    explicit PlatformEventSinkState(std::unique_ptr<PlatformEventSink> sink) : inner(std::move(sink)) {}
};

using PlatformReply = std::function<void(const QVariant &)>;

// Wraps a reply so that, called on any thread, it delivers on the platform
// thread through the plugins runner: at once when called there, else at the
// next drain. Each call delivers the wrapped reply exactly once.
PlatformReply makeHoppingReply(PlatformReply reply);

// A sink that forwards, through the plugins runner, to the sink it wraps.
// An error leaves the stream open; the end of stream closes it. Destroying
// the wrapper posts the release of the inner sink: events posted from other
// threads before it still arrive, later ones are dropped.
class HoppingEventSink final : public PlatformEventSink {
public:
    explicit HoppingEventSink(std::unique_ptr<PlatformEventSink> inner);
    ~HoppingEventSink() override;

    void success(const QVariant &event) override;
    void error(const QString &code, const QString &message, const QVariant &details) override;
    void endOfStream() override;

private:
    std::shared_ptr<PlatformEventSinkState> m_state;
};

std::unique_ptr<HoppingEventSink> makeHoppingEventSink(std::unique_ptr<PlatformEventSink> inner);

// Deliveries of the document store's streams, through the store runner. A
// listener holds the state that its subscription made; none does nothing.
void postSinkSuccess(const std::shared_ptr<PlatformEventSinkState> &state, const QVariant &value);
// With endOfStream the stream closes after the error is forwarded.
void postSinkError(const std::shared_ptr<PlatformEventSinkState> &state, const QString &code,
                   const QString &message, const QVariant &details, bool endOfStream);
// The application cancelled the stream: one end of stream, however often.
void postSinkClose(const std::shared_ptr<PlatformEventSinkState> &state);
// A query read's completion, handed to its callback on the platform thread.
void postCallbackResult(std::function<void(const QVariant &)> callback, const QVariant &result);

} // namespace orvane
