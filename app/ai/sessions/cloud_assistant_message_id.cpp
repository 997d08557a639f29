#include "app/ai/sessions/cloud_assistant_message_id.h"

namespace orvane {

QString CloudAssistantMessageId::forRun(const QString &runId)
{
    const QString id = runId.trimmed();
    if (id.isEmpty())
        return QString();
    QString out = QStringLiteral("asst_");
    out.reserve(out.size() + id.size());
    for (const QChar c : id) {
        // ASCII letters and digits only: the id names a stored document and
        // must read the same on every machine that derives it.
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                          u == u'_' || u == u'-';
        out.append(kept ? c : QLatin1Char('_'));
    }
    return out.left(kMaxLength);
}

} // namespace orvane
