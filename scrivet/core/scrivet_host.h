#pragma once

#include "scrivet/core/editor_clock.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace orvane {

// What the editor package needs from the program around it. The app fills
// these at start-up; unset ones fall back to the system clock, a debug log
// line, dropping the report and a queued call in place of the next frame.
class ScrivetHost {
public:
    struct Hooks {
        EditorClock *clock = nullptr; // not owned
        std::function<void(const QString &line)> log;
        // code, description, error text, stack trace; never fails.
        std::function<QCoro::Task<void>(QString, QString, QString, QString)> reportCrash;
        // An error escaping a task that nobody awaits.
        std::function<void(std::exception_ptr, const QString &label)> uncaughtError;
        // Runs fn once the next frame has been drawn; dropped when `context`
        // (if given) is gone by then.
        std::function<void(const QObject *context, std::function<void()> fn)> afterFrame;
    };

    static void install(Hooks hooks);
    static const Hooks &hooks();

    static EditorClock &clock();
    static void log(const QString &line);
    static QCoro::Task<void> reportCrash(QString code, QString description, QString error, QString trace);
    static void reportUncaught(std::exception_ptr error, const QString &label);
    static void afterFrame(const QObject *context, std::function<void()> fn);
};

} // namespace orvane
