#pragma once

#include "app/core/errors.h"

#include <QString>

namespace orvane {

// What a finished child process left behind. A child ended by a signal reports
// the negated signal number (-15 after the terminate signal).
struct ProcessResult {
    int exitCode = 0;
    QString stdoutText;
    QString stderrText;
};

// The operating system could not start the child (no such executable, not
// executable, ...): "ProcessException: execvp: No such file or directory\n
// Command: flutter". The arguments stay out of the text, which reaches log
// lines and results, because tools take tokens as arguments.
class ProcessException : public OrvaneError {
public:
    ProcessException(const QString &reason, const QString &executable);

    QString reason() const { return m_reason; }
    QString executable() const { return m_executable; }

private:
    QString m_reason;
    QString m_executable;
};

// A bounded run outlived its limit: "<executable> timed out after <s>s".
class ProcessTimeoutException : public OrvaneError {
public:
    ProcessTimeoutException(const QString &executable, qint64 timeoutMs);

    qint64 durationMs() const { return m_durationMs; }

private:
    qint64 m_durationMs;
};

} // namespace orvane
