#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// Plain-words titles for command blocks ("Install dependencies and Run
// tests") in place of raw command text.
class AiShellCommandTitleHelper {
public:
    static QString summarize(const QStringList &commandLines);
    // The agent's own title unless it is generic or just the command again.
    static QString displayTitle(const QStringList &commandLines, const QString &title);

private:
    static QStringList _segments(const QStringList &commandLines);
    static std::optional<QString> _intentForSegment(const QString &segment);
    static QString _joinIntents(const QStringList &intents);
    static QString _fallbackLabel(const QStringList &commandLines);
    static bool _looksLikePictureCheck(const QString &lowerSegment);
    static bool _looksLikeRawCommand(const QString &title, const QStringList &commandLines);
};

} // namespace orvane
