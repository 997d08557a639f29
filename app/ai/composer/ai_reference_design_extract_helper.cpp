/*
 * Builds prompt texts from an image count and a message, and tests whether the user should be
 * asked for a reference. The functions keep no state apart from one constant pattern, and the
 * count is used as given, without looking at the images.
 */
#include "app/ai/composer/ai_reference_design_extract_helper.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvane {

bool AiReferenceDesignExtractHelper::needsReferenceAsk(int imageCount, const QString &message)
{
    static const QRegularExpression likeThis(
        QStringLiteral("\\b(like this|like that|same as this|match this|inspired by this|this look|this style|"
                       "this screenshot|this moodboard)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // An attached image already serves as the reference, so the wording no longer matters.
    if (imageCount > 0)
        return false;
    return likeThis.match(message.trimmed()).hasMatch();
}

QString AiReferenceDesignExtractHelper::extractUserPrompt(int imageCount, const QString &message)
{
    return QStringLiteral("## User request\n") + message.trimmed() + QStringLiteral("\n\n## Attachments\n")
        + QString::number(imageCount)
        + QStringLiteral(" image(s) are on this turn (the coding agent can see the pixels).\n"
                         "Draft the markdown design brief now.\n");
}

QString AiReferenceDesignExtractHelper::imageBindingOverlay(int imageCount, const QString &seededBrief)
{
    QStringList lines{
        QStringLiteral("## Binding — reference images"),
        QStringLiteral("The user attached ") + QString::number(imageCount) + QStringLiteral(" reference ")
            + (imageCount == 1 ? QStringLiteral("image") : QStringLiteral("images"))
            + QStringLiteral(" (also in this SDK `images` field)."),
        QStringLiteral("BEFORE any Write / StrReplace: write a `## Design brief` covering `visual_direction`, "
                       "`design_tokens`, `layout`, `signature`, and `anti_clone` from those pixels. Then implement "
                       "that brief."),
    };
    // Trimming first means a brief of mere whitespace adds no heading. The empty string below
    // becomes the blank line before that heading.
    const QString brief = seededBrief.trimmed();
    if (!brief.isEmpty()) {
        lines << QString() << QStringLiteral("## Seeded design brief (refine from the attached images)") << brief;
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace orvane
