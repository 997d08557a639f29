/*
 * Turns loose text about the IDE's debug session into optional evidence, where nullopt stands for
 * nothing to report. Both methods trim before they test, so a blank string and an absent one give
 * the same result, and neither keeps state between calls.
 */
#include "app/ai/composer/ai_ide_evidence_helper.h"

#include <QStringList>

namespace orvane {

AiIdeEvidenceHelper &AiIdeEvidenceHelper::instance()
{
    static AiIdeEvidenceHelper helper;
    return helper;
}

std::optional<QString> AiIdeEvidenceHelper::compose(const std::optional<QString> &evidence) const
{
    const QString trimmed = evidence.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> AiIdeEvidenceHelper::formatDebugSessionSection(const std::optional<QString> &errorMessage,
                                                                      const std::optional<QString> &previewUrl,
                                                                      const QString &stateName) const
{
    // The trimmed lower-case copy serves only the idle test: " Idle " yields nothing, while the
    // State line prints stateName just as it was passed.
    const QString state = stateName.trimmed().toLower();
    if (state.isEmpty() || state == QLatin1String("idle"))
        return std::nullopt;
    QStringList lines{QStringLiteral("## IDE debug / preview session"), QStringLiteral("- State: ") + stateName};
    if (const QString url = previewUrl.value_or(QString()).trimmed(); !url.isEmpty())
        lines.append(QStringLiteral("- Preview URL: ") + url);
    if (const QString error = errorMessage.value_or(QString()).trimmed(); !error.isEmpty())
        lines.append(QStringLiteral("- Error: ") + error);
    return lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace orvane
