#pragma once

#include "app/core/change_notifier.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace orvane {

// One displayed state of the long-task overlay.
struct IdeTaskProgressSnapshot {
    QString title;
    QString detail;
    QString icon;
    // None draws an indeterminate bar.
    std::optional<double> progress;
    std::optional<QString> percentLabel;

    // The label when set, else the rounded percentage, else empty.
    QString resolvedPercentLabel() const;
    friend bool operator==(const IdeTaskProgressSnapshot &, const IdeTaskProgressSnapshot &) = default;
};

// What the overlay view watches.
class ControllerIdeTask : public ChangeNotifier {
    Q_OBJECT
public:
    bool active() const { return m_active; }
    const std::optional<IdeTaskProgressSnapshot> &snapshot() const { return m_snapshot; }
    const std::optional<IdeTaskProgressSnapshot> &lastSnapshot() const { return m_lastSnapshot; }

    void bind(const IdeTaskProgressSnapshot &snapshot);
    void clear();

private:
    bool m_active = false;
    std::optional<IdeTaskProgressSnapshot> m_snapshot;
    std::optional<IdeTaskProgressSnapshot> m_lastSnapshot;
};

// The bar of one task never moves backwards: the process keeps the highest
// fraction reported since the task began.
class MonotonicProgressFraction {
public:
    static double advance(double fraction);
    static void reset();
};

// The one modal progress overlay of long tasks. Nested and overlapping tasks
// share it; the last to finish closes it.
class IdeTaskProgressHelper {
public:
    static inline const QString defaultDetail = QStringLiteral("This may take a moment");
    static inline const QString routeName = QStringLiteral("ide-task-progress");
    static constexpr qint64 terminalHoldMs = 900;

    template<typename T>
    struct Options {
        QString detail = defaultDetail;
        QString icon = QStringLiteral("sync");
        // Title of the finished state; none skips it.
        std::function<QString(const std::conditional_t<std::is_void_v<T>, bool, T> &)> onSuccess;
        // Title of the failed state; none skips it.
        std::function<QString(std::exception_ptr)> onError;
    };

    // Runs the task under the overlay and gives its result, or passes its
    // failure on once the overlay is released.
    template<typename T>
    static QCoro::Task<T> run(std::function<QCoro::Task<T>()> task, QString title, Options<T> options = {});

    static QCoro::Task<void> retainHost(QString detail, QString icon, QString title);
    static QCoro::Task<void> releaseHost();
    // Closes the overlay after the current frame, whoever still holds it.
    static void dismissSafely();

    static void updateMessage(const QString &title);
    // The title follows a running tool's output: its last meaningful line,
    // cut to 80 characters.
    static void updateFromLog(const QString &logText);
    // A line worth showing as the title: not a fragment of JSON, a
    // bracketed tag line or a tool's chatter.
    static bool isMeaningfulTaskLine(const QString &line);
    static QString stripAnsi(const QString &text);
    static void updateProgress(const QString &detail, double fraction, std::optional<QString> title = std::nullopt);

    static int holdCount();
    static bool isDialogOpen();

    // Terminal state: bind it, then hold it for 900 ms.
    static QCoro::Task<void> showTerminalProgress(IdeTaskProgressSnapshot snapshot);
};

class IdeTaskProgressPanel;

// The dialog content the overlay shows: the task controller's snapshot (the
// last one while the task is still marked active), or nothing.
class GenericIdeTaskPanel : public QWidget {
    Q_OBJECT
public:
    explicit GenericIdeTaskPanel(QWidget *parent = nullptr);

    // None while there is no snapshot to show.
    IdeTaskProgressPanel *panel() const { return m_panel; }

    // Opens the dialog over `context`; completes when the route is gone.
    static QCoro::Task<void> show(QWidget *context);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void applyPadding();

    IdeTaskProgressPanel *m_panel = nullptr;
};

template<typename T>
QCoro::Task<T> IdeTaskProgressHelper::run(std::function<QCoro::Task<T>()> task, QString title, Options<T> options)
{
    MonotonicProgressFraction::reset();
    co_await retainHost(options.detail, options.icon, title);
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    try {
        QCoro::Task<T> running = task();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(running);
            result = true;
        } else {
            result = co_await std::move(running);
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (!error && options.onSuccess) {
        IdeTaskProgressSnapshot done{options.onSuccess(*result), QString(), QStringLiteral("check_circle"), 1.0,
                                     QStringLiteral("Done")};
        co_await showTerminalProgress(done);
    }
    if (error && options.onError) {
        IdeTaskProgressSnapshot failed{options.onError(error), QString(), QStringLiteral("error"), 0.0,
                                       QStringLiteral("Failed")};
        co_await showTerminalProgress(failed);
    }
    co_await releaseHost();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) {
        T value = std::move(*result);
        co_return value;
    }
}

} // namespace orvane
