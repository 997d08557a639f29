/*
 * Samples the machine's memory on a timer, turns each sample into a level and acts when the level
 * changes. poll() samples, classifies and hands the result to applyLevel(), which out-of-memory
 * errors also reach, but with force set. A change to warning or critical sheds the image caches;
 * critical also restarts the timer and awaits the registered pause action. All of this works on
 * one State object that lives for the process.
 */
#include "app/shell/memory_pressure_helper.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/shell/memory_pressure_exception_helper.h"
#include "app/shell/memory_pressure_status.h"

#include <QPixmapCache>

#include <cstdint>
#include <map>

namespace orvane {
struct MemoryPressureHelper::State {
    bool started = false;
    TimerHandle pollTimer;
    // The level applied last. classify() starts from it, because leaving critical is harder than
    // entering it.
    MemoryPressureLevel level = MemoryPressureLevel::normal;
    MemoryPressureHelper::PauseAction pauseAction;
    // True while shedCaches() runs, so a clear callback that leads back there returns at once
    // instead of recursing.
    bool shedding = false;
    MemoryPressureHelper::StatusReader reader;
    // Raised before use, so the first id is 1; only resetForTest() sets it back.
    std::uint64_t nextCacheId = 0;
    std::map<std::uint64_t, MemoryPressureHelper::ImageCache> imageCaches;
};

MemoryPressureHelper::State &MemoryPressureHelper::state()
{
    static State instance;
    return instance;
}

void MemoryPressureHelper::applyImageCacheCaps()
{
    // Qt counts this limit in kilobytes, hence the division; the registered caches take bytes.
    QPixmapCache::setCacheLimit(int(AppConstant::imageCacheMaxBytes / 1024));
    // A copy, so a cache that unregisters itself while being capped is safe.
    const auto caches = state().imageCaches;
    for (const auto &[id, cache] : caches) {
        if (cache.setLimits)
            cache.setLimits(AppConstant::imageCacheMaxEntries, AppConstant::imageCacheMaxBytes);
    }
}

void MemoryPressureHelper::start(PauseAction pauseAction)
{
    auto &s = state();
    // Replaced before the started check, so a later call still changes the action.
    s.pauseAction = std::move(pauseAction);
    if (s.started)
        return;
    // Must come before restartPollTimer(), which does nothing while this is false.
    s.started = true;
    installImageCacheLimits();
    restartPollTimer();
    spawn(poll(), QStringLiteral("MemoryPressureHelper.poll"));
}

bool MemoryPressureHelper::isStarted() { return state().started; }

void MemoryPressureHelper::installImageCacheLimits()
{
    try {
        applyImageCacheCaps();
    } catch (...) {
        log(QStringLiteral("MemoryPressureHelper.installImageCacheLimits: ") + errorText(std::current_exception()));
    }
}

Subscription MemoryPressureHelper::registerImageCache(ImageCache cache)
{
    auto &s = state();
    const std::uint64_t id = ++s.nextCacheId;
    s.imageCaches.emplace(id, std::move(cache));
    // The handle holds the id rather than an iterator, so dropping it after the entry is gone
    // erases nothing.
    return Subscription([id] { state().imageCaches.erase(id); });
}

void MemoryPressureHelper::handleException(const std::exception_ptr &error)
{
    if (!MemoryPressureExceptionHelper::isOutOfMemory(error))
        return;
    spawn(applyLevel(MemoryPressureLevel::critical, true), QStringLiteral("MemoryPressureHelper.handleException"));
}

void MemoryPressureHelper::handleException(const QString &errorText)
{
    if (!MemoryPressureExceptionHelper::isOutOfMemoryText(errorText))
        return;
    spawn(applyLevel(MemoryPressureLevel::critical, true), QStringLiteral("MemoryPressureHelper.handleException"));
}

QCoro::Task<void> MemoryPressureHelper::poll()
{
    try {
        const MemoryPressureSnapshot snapshot = sample();
        // Not forced, so a level that stays at warning does not empty the caches again on every
        // tick.
        co_await applyLevel(classify(state().level, snapshot), false);
    } catch (...) {
        log(QStringLiteral("MemoryPressureHelper.poll: ") + errorText(std::current_exception()));
    }
}

MemoryPressureSnapshot MemoryPressureHelper::sample()
{
    const auto &reader = state().reader;
    const auto snapshot = reader ? reader() : MemoryPressureStatus::read();
    // A failed reading becomes an empty snapshot, which gives normal even when the level was
    // critical.
    return snapshot.value_or(MemoryPressureSnapshot{});
}

// Tests the critical limits, then the recovery margin, then the warning limits. One bad figure is
// enough to raise the level, but leaving critical takes both, with an unknown figure counting as
// recovered. If the critical load limit were 95 and the recovery limit 85, a load of 90 would keep
// the critical level but not enter it.
MemoryPressureLevel MemoryPressureHelper::classify(MemoryPressureLevel current, const MemoryPressureSnapshot &snapshot)
{
    const auto &available = snapshot.availablePhysicalBytes;
    const auto &load = snapshot.memoryLoadPercent;
    if (available && *available <= AppConstant::memoryCriticalAvailableBytes)
        return MemoryPressureLevel::critical;
    if (load && *load >= AppConstant::memoryCriticalLoadPercent)
        return MemoryPressureLevel::critical;
    // The way down from critical needs a margin, so the level does not flap
    // around the critical threshold.
    if (current == MemoryPressureLevel::critical) {
        const bool availableRecovered = !available || *available >= AppConstant::memoryRecoverAvailableBytes;
        const bool loadRecovered = !load || *load <= AppConstant::memoryRecoverLoadPercent;
        if (!availableRecovered || !loadRecovered)
            return MemoryPressureLevel::critical;
    }
    if (available && *available <= AppConstant::memoryWarningAvailableBytes)
        return MemoryPressureLevel::warning;
    if (load && *load >= AppConstant::memoryWarningLoadPercent)
        return MemoryPressureLevel::warning;
    return MemoryPressureLevel::normal;
}

void MemoryPressureHelper::shedCaches()
{
    auto &s = state();
    if (s.shedding)
        return;
    s.shedding = true;
    try {
        // Caps come before the clearing, so whatever refills the caches afterwards meets the
        // limits.
        applyImageCacheCaps();
        QPixmapCache::clear();
        // A copy, since a clear callback may drop its own subscription and erase the entry being
        // visited.
        const auto caches = s.imageCaches;
        for (const auto &[id, cache] : caches) {
            if (cache.clear)
                cache.clear();
        }
    } catch (...) {
        log(QStringLiteral("MemoryPressureHelper.shedCaches: ") + errorText(std::current_exception()));
    }
    // Reached after a failure too, because the catch swallows the error; a flag left set would
    // block all later shedding.
    s.shedding = false;
}

MemoryPressureLevel MemoryPressureHelper::currentLevel() { return state().level; }

void MemoryPressureHelper::setStatusReader(StatusReader reader) { state().reader = std::move(reader); }

void MemoryPressureHelper::resetForTest()
{
    auto &s = state();
    // Cancelled first, because the handle is lost once the state is replaced.
    s.pollTimer.cancel();
    s = State{};
}

QCoro::Task<void> MemoryPressureHelper::applyLevel(MemoryPressureLevel level, bool force)
{
    auto &s = state();
    if (level == s.level && !force)
        co_return;
    const MemoryPressureLevel previous = s.level;
    // Set before any waiting: a poll that starts while the pause action runs
    // compares with the new level and does not apply it again.
    s.level = level;
    if (level == MemoryPressureLevel::normal) {
        // Coming back from critical begins a fresh interval; a step from warning to normal leaves
        // the timer alone.
        if (previous == MemoryPressureLevel::critical)
            restartPollTimer();
        co_return;
    }
    // Also runs on the way down from critical to warning, since that is a change of level too.
    shedCaches();
    if (level != MemoryPressureLevel::critical)
        co_return;
    restartPollTimer();
    // A local copy: the action's captures must outlive its running task even
    // when start() replaces the registered action meanwhile.
    const PauseAction action = s.pauseAction;
    if (!action)
        co_return;
    try {
        co_await action();
    } catch (...) {
        // A failed action is only logged. The level stays critical, so ordinary polls do not run
        // the action again.
        log(QStringLiteral("MemoryPressureHelper.onEnterCritical: ") + errorText(std::current_exception()));
    }
}

void MemoryPressureHelper::restartPollTimer()
{
    auto &s = state();
    // An error may force the critical level before start(); the caches are then shed, but no timer
    // begins.
    if (!s.started)
        return;
    // Without this the former timer could go on ticking beside the new one.
    s.pollTimer.cancel();
    s.pollTimer = Clock::instance().periodic(AppConstant::memoryPollInterval.count(), nullptr,
                                                 [](const TimerHandle &) {
                                                     spawn(poll(), QStringLiteral("MemoryPressureHelper.poll"));
                                                 });
}

} // namespace orvane
