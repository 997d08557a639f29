#pragma once

#include <QString>

namespace orvane {

class EditorAgentConflictHelper {
public:
    // "Another agent updated `web/index.html`"; a blank path gives
    // "Another agent updated this file.".
    static QString bannerLabel(const QString &path)
    {
        const QString trimmed = path.trimmed();
        if (trimmed.isEmpty())
            return QStringLiteral("Another agent updated this file.");
        return QStringLiteral("Another agent updated `") + trimmed + QLatin1Char('`');
    }
};

} // namespace orvane
