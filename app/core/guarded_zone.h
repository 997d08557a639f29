#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace orvane {

// Receives every error that nothing else caught: escaping spawned tasks, timer
// callbacks, background workers and Qt event handlers. The entry installs the
// crash reporter's handler; until then errors are logged.
class GuardedZone {
public:
    using Handler = std::function<void(std::exception_ptr error, const QString &label)>;

    static void setHandler(Handler handler);
    static void resetHandler();
    static bool hasHandler();

    static void report(std::exception_ptr error, const QString &label = QString());

    // Runs fn, sending anything it throws to the zone instead of unwinding
    // into Qt's event loop (which cannot carry exceptions).
    template<typename Fn>
    static void guard(Fn &&fn, const QString &label = QString())
    {
        try {
            fn();
        } catch (...) {
            report(std::current_exception(), label);
        }
    }
};

} // namespace orvane
