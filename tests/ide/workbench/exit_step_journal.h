#pragma once

#include "app/core/clock.h"
#include "app/platform/app_terminator.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane::test {

// Every step an exit sequence takes, in order, with the clock time it
// happened at, counted from the journal's making ("stopLock@3100").
struct ExitStepJournal {
    QStringList entries;
    qint64 startMs = Clock::instance().nowMs();
    void note(const QString &what)
    {
        entries.append(QStringLiteral("%1@%2").arg(what).arg(Clock::instance().nowMs() - startMs));
    }
    QStringList startingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &entry : entries)
            if (entry.startsWith(prefix))
                out.append(entry);
        return out;
    }
};

class RecordingTerminator : public AppTerminator {
public:
    explicit RecordingTerminator(std::shared_ptr<ExitStepJournal> journal) : m_journal(std::move(journal)) {}
    void requestExit() override { m_journal->note(QStringLiteral("requestExit")); }
    void endProcess(int code) override
    {
        m_journal->note(QStringLiteral("endProcess"));
        exitCode = code;
    }
    std::optional<int> exitCode;

private:
    std::shared_ptr<ExitStepJournal> m_journal;
};

// A step that takes `ms` of clock time (a hang when longer than its limit);
// none finishes at once.
inline QCoro::Task<void> exitJournalStep(std::shared_ptr<ExitStepJournal> journal, QString name, qint64 ms)
{
    journal->note(name);
    if (ms > 0)
        co_await Clock::delay(ms);
    journal->note(name + QStringLiteral(" done"));
}

inline QCoro::Task<void> exitJournalInstant(std::shared_ptr<ExitStepJournal> journal, QString name)
{
    journal->note(name);
    co_return;
}

} // namespace orvane::test
