#include "app/ai/sessions/turn_session.h"

#include <utility>

namespace orvane {

TurnSession::TurnSession(QString chatId) : AiActiveTurnSession(std::move(chatId)) {}

void TurnSession::noteToolCallStatus(const QString &callId, const std::optional<QString> &status)
{
    const QString id = callId.trimmed();
    if (id.isEmpty())
        return;
    const QString state = status.value_or(QString()).trimmed().toLower();
    if (state == QLatin1String("running") || state == QLatin1String("in_progress"))
        m_runningToolCallIds.insert(id);
    else
        m_runningToolCallIds.remove(id);
}

void TurnSession::noteInvokedTool(const QString &name, const QString &callId)
{
    if (callId.isEmpty()) {
        if (!name.isEmpty())
            m_invokedToolNames.insert(name);
        return;
    }
    const bool fresh = !m_invokedToolCallIds.contains(callId);
    m_invokedToolCallIds.insert(callId);
    if (fresh && !name.isEmpty())
        m_invokedToolNames.insert(name);
}

qsizetype TurnSession::toolsUsedCount() const
{
    return !m_invokedToolCallIds.isEmpty() ? m_invokedToolCallIds.size() : m_invokedToolNames.size();
}

void TurnSession::noteVerifyVerdict(std::optional<bool> verdict)
{
    if (verdict)
        m_verifySucceeded = verdict;
}

void TurnSession::noteLastTouch(const AiContextLastTouch &touch)
{
    m_lastTouches.removeIf([&touch](const AiContextLastTouch &earlier) { return earlier.path == touch.path; });
    m_lastTouches.append(touch);
}

bool TurnSession::countShellCall(const QString &callId, const QString &shellClass)
{
    if (m_thrashCountedCallIds.contains(callId))
        return false;
    m_thrashCountedCallIds.insert(callId);
    if (shellClass != QLatin1String("npm_install") && shellClass != QLatin1String("explore"))
        ++m_shellCommandCount;
    m_shellClassCounts[shellClass] += 1;
    return true;
}

qint64 TurnSession::noteShellCompletion(const QString &commandLine)
{
    return m_shellCompletionCounts[commandLine.toLower()] += 1;
}

void TurnSession::appendMidTurnVerifyNote(const QString &note)
{
    const QString pending = m_midTurnVerifyNote.value_or(QString());
    m_midTurnVerifyNote = pending.trimmed().isEmpty() ? note : pending + QLatin1Char('\n') + note;
}

QString TurnSession::takeMidTurnVerifyNote()
{
    const QString note = m_midTurnVerifyNote.value_or(QString()).trimmed();
    m_midTurnVerifyNote.reset();
    return note;
}

void TurnSession::resetToolState()
{
    m_runningToolCallIds.clear();
    m_shellClassCounts.clear();
    m_thrashCountedCallIds.clear();
    m_shellCompletionCounts.clear();
    m_shellCommandCount = 0;
    m_midTurnVerifyNote.reset();
    resetAttachmentStaging();
}

} // namespace orvane
