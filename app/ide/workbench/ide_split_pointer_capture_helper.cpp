/*
 * Talks to the host's pointer-capture channel for the splits. Splits register a handler per strip
 * id and send the strip's rectangle; a drag then opens a capture session with start() and ends it
 * with stop(). All calls go through send(), which turns the host's answer into a plain yes or no.
 * One process-wide instance holds the handlers and a single pair of drag callbacks, so a new
 * start() replaces those of the session before it.
 */
#include "app/ide/workbench/ide_split_pointer_capture_helper.h"

#include "app/core/log.h"
#include "app/platform/method_channel_registry.h"

#include <cmath>

namespace orvane {

IdeSplitPointerCaptureHelper &IdeSplitPointerCaptureHelper::instance()
{
    static IdeSplitPointerCaptureHelper helper;
    return helper;
}

// Compare against the rectangle last sent, not last seen, so that slow drift adds up: left 100 to
// 100.4 is no move, 100 to 100.5 is.
bool IdeSplitPointerCaptureHelper::stripMoved(const QRectF &sent, const QRectF &now)
{
    return std::abs(sent.left() - now.left()) >= 0.5 || std::abs(sent.top() - now.top()) >= 0.5 ||
           std::abs(sent.width() - now.width()) >= 0.5 || std::abs(sent.height() - now.height()) >= 0.5;
}

bool IdeSplitPointerCaptureHelper::send(const QString &method, const QVariantMap &arguments, QVariant *reply)
{
    const MethodResult result =
        MethodChannelRegistry::instance().invoke(QString::fromLatin1(kChannel), method, arguments);
    switch (result.kind) {
    case MethodResult::Kind::notImplemented:
        return false;
    case MethodResult::Kind::error:
        log(QStringLiteral("IdeSplitPointerCaptureHelper.") + method + QStringLiteral(": ") +
            (result.errorMessage.isEmpty() ? result.errorCode : result.errorMessage));
        return false;
    case MethodResult::Kind::value:
        if (reply)
            *reply = result.value;
        return true;
    }
    return false;
}

void IdeSplitPointerCaptureHelper::setHitStrip(int id, const QRectF &rect, IdePointerHitCursor cursor)
{
    send(QStringLiteral("setHitStrip"), {{QStringLiteral("id"), id},
                                         {QStringLiteral("x"), rect.x()},
                                         {QStringLiteral("y"), rect.y()},
                                         {QStringLiteral("width"), rect.width()},
                                         {QStringLiteral("height"), rect.height()},
                                         {QStringLiteral("cursor"), toWire(cursor)}});
}

void IdeSplitPointerCaptureHelper::clearHitStrip(int id)
{
    send(QStringLiteral("clearHitStrip"), {{QStringLiteral("id"), id}});
}

void IdeSplitPointerCaptureHelper::registerHitStrip(int id, std::function<void()> handler)
{
    // A second registration under the same id replaces the first handler.
    m_handlers.insert(id, std::move(handler));
}

void IdeSplitPointerCaptureHelper::unregisterHitStrip(int id)
{
    m_handlers.remove(id);
    clearHitStrip(id);
}

void IdeSplitPointerCaptureHelper::start(std::function<void(double)> onDelta, std::function<void()> onRelease)
{
    const int session = ++m_session;
    m_onDelta = std::move(onDelta);
    m_onRelease = std::move(onRelease);
    QVariant reply;
    const bool answered = send(QStringLiteral("start"), {}, &reply);
    // The callbacks stay stored and m_nativeActive is left as it was; the caller drags without the
    // host.
    if (!answered)
        return;
    // Another start() or a stop() ran while the host was answering, so this answer belongs to a
    // session that is over.
    if (session != m_session) {
        send(QStringLiteral("stop"), {});
        return;
    }
    const QVariantMap map = reply.toMap();
    if (reply.typeId() == QMetaType::QVariantMap && map.contains(QStringLiteral("buttonDown")) &&
        !map.value(QStringLiteral("buttonDown")).toBool()) {
        // The button came up before the host saw the press: nothing to capture.
        std::function<void()> release = std::move(m_onRelease);
        // Emptied before the callback runs, so a release handler that starts a new capture keeps
        // the callbacks it sets.
        m_onDelta = {};
        m_onRelease = {};
        send(QStringLiteral("stop"), {});
        if (release)
            release();
        return;
    }
    m_nativeActive = true;
}

void IdeSplitPointerCaptureHelper::stop()
{
    // Makes a start() still waiting for its answer see that it was cancelled. The release callback
    // is dropped, not called.
    ++m_session;
    m_nativeActive = false;
    m_onDelta = {};
    m_onRelease = {};
    send(QStringLiteral("stop"), {});
}

} // namespace orvane
