#pragma once

#include "app/core/subscription.h"
#include "app/shell/memory_pressure_level.h"
#include "app/shell/memory_pressure_snapshot.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace orvane {

// Watches the machine's free physical memory every 10 s and reacts in three
// levels: decoded images are capped at all times, emptied under pressure, and
// at the critical level the action registered by the entry runs. Nothing is
// shown to the user. The monitor starts once and runs for the process.
class MemoryPressureHelper {
public:
    using PauseAction = std::function<QCoro::Task<void>()>;
    using StatusReader = std::function<std::optional<MemoryPressureSnapshot>()>;

    // A cache of decoded images kept by some later area: it follows the same
    // caps as Qt's pixmap cache and is emptied with it under pressure.
    struct ImageCache {
        std::function<void(int maxEntries, qint64 maxBytes)> setLimits;
        std::function<void()> clear;
    };

    // The first call starts the monitor (caps, poll timer, one poll at once);
    // later calls only replace the action run on entering critical.
    static void start(PauseAction pauseAction);
    static bool isStarted();

    // Caps the decoded-image caches; failures are logged.
    static void installImageCacheLimits();
    // Dropping the handle unregisters the cache.
    [[nodiscard]] static Subscription registerImageCache(ImageCache cache);

    // An out-of-memory error forces the critical level at once, with all its
    // actions, even when the level already is critical; other errors are
    // ignored. Does not wait.
    static void handleException(const std::exception_ptr &error);
    static void handleException(const QString &errorText);

    // The monitor's steps.
    static QCoro::Task<void> poll();
    static MemoryPressureSnapshot sample();
    static MemoryPressureLevel classify(MemoryPressureLevel current, const MemoryPressureSnapshot &snapshot);
    static void shedCaches();

    static MemoryPressureLevel currentLevel();

    // Where samples come from; unset reads the operating system's status.
    static void setStatusReader(StatusReader reader);
    static void resetForTest();

private:
    struct State;
    static State &state();
    static void applyImageCacheCaps();
    static QCoro::Task<void> applyLevel(MemoryPressureLevel level, bool force);
    static void restartPollTimer();
};

} // namespace orvane
