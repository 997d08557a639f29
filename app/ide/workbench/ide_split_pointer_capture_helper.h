#pragma once

#include "app/ide/workbench/ide_pointer_hit_cursor.h"

#include <QHash>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>

namespace orvane {

// The application's side of the host's pointer-capture channel. The host may
// answer none of the calls: an unanswered call is normal and dragging then
// runs on Qt's own mouse grab.
class IdeSplitPointerCaptureHelper {
public:
    static constexpr auto kChannel = "orvane_rezerer/pointer_capture";

    static IdeSplitPointerCaptureHelper &instance();

    // Whether a strip moved enough to tell the host: half a pixel in any of
    // left, top, width or height. Relayouts jitter by less.
    static bool stripMoved(const QRectF &sent, const QRectF &now);

    // Strip ids are shared by every split and cursor region of the process.
    int takeHitStripId() { return ++m_lastHitStripId; }

    void setHitStrip(int id, const QRectF &rect, IdePointerHitCursor cursor = IdePointerHitCursor::resize);
    void clearHitStrip(int id);
    void registerHitStrip(int id, std::function<void()> handler);
    void unregisterHitStrip(int id);
    bool hasHitStripHandler(int id) const { return m_handlers.contains(id); }

    void start(std::function<void(double)> onDelta, std::function<void()> onRelease);
    void stop();
    bool nativeCaptureActive() const { return m_nativeActive; }

private:
    // False when the call failed in a way worth logging (already logged).
    bool send(const QString &method, const QVariantMap &arguments, QVariant *reply = nullptr);

    int m_lastHitStripId = 0;
    int m_session = 0;
    bool m_nativeActive = false;
    std::function<void(double)> m_onDelta;
    std::function<void()> m_onRelease;
    QHash<int, std::function<void()>> m_handlers;
};

} // namespace orvane
