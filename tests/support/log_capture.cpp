/*
 * Records messages of the "orvane" category through one Qt message handler whose state is shared
 * by the whole process. A depth count lets captures overlap: the first installs the handler and
 * the last puts the earlier one back. A mutex guards the lines, as messages may come from other
 * threads.
 */
#include "tests/support/log_capture.h"

#include <QMutex>
#include <QtGlobal>

namespace orvane::test {
namespace {

struct CaptureState {
    QMutex mutex;
    QStringList lines;
    int depth = 0;
    QtMessageHandler previous = nullptr;
};

CaptureState &captureState()
{
    static CaptureState state;
    return state;
}

void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    auto &state = captureState();
    if (context.category && qstrcmp(context.category, "orvane") == 0) {
        // The lock ends with this block, so the earlier handler runs without it.
        QMutexLocker lock(&state.mutex);
        state.lines << message;
    }
    if (state.previous)
        state.previous(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    auto &state = captureState();
    QMutexLocker lock(&state.mutex);
    // Only the outermost capture starts from an empty list; a nested one still sees, and can
    // clear, the lines of the outer one.
    if (state.depth++ == 0) {
        state.lines.clear();
        state.previous = qInstallMessageHandler(captureHandler);
    }
}

LogCapture::~LogCapture()
{
    auto &state = captureState();
    QMutexLocker lock(&state.mutex);
    if (--state.depth == 0)
        qInstallMessageHandler(state.previous);
}

QStringList LogCapture::lines() const
{
    auto &state = captureState();
    QMutexLocker lock(&state.mutex);
    return state.lines;
}

bool LogCapture::contains(const QString &fragment) const { return count(fragment) > 0; }

int LogCapture::count(const QString &fragment) const
{
    int n = 0;
    for (const auto &line : lines()) {
        if (line.contains(fragment))
            ++n;
    }
    return n;
}

void LogCapture::clear()
{
    auto &state = captureState();
    QMutexLocker lock(&state.mutex);
    state.lines.clear();
}

} // namespace orvane::test
