/*
 * Finds the design text of a reply in two tries, a closed fenced block first and a markdown
 * "Design" section second, and returns empty artefacts when neither matches. The path functions
 * are plain string mappings that share nothing with the parse.
 */
#include "app/ai/markup/ai_response_helper.h"

#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QHash>

namespace orvane {

ParsedAiArtifacts AiResponseHelper::parse(const QString &text)
{
    static const AiTextPattern designBlock(QStringLiteral("```orvane-design\\s*\\n([\\s\\S]*?)```"),
                                           AiTextPattern::MultiLine);
    // "$" means the end of the text here, as MultiLine is not set, so the lazy capture can span
    // lines. It stops before the next heading of one to three "#"; a "####" heading stays inside
    // the section.
    static const AiTextPattern designHeading(
        QStringLiteral("(?:^|\\n)#{1,3}\\s*Design(?:\\s+brief)?[^\\n]*\\n([\\s\\S]*?)(?=\\n#{1,3}\\s|\\n```|$)"),
        AiTextPattern::CaseInsensitive);
    ParsedAiArtifacts artifacts;
    // Both the fence tag and the heading hold the word, so a text without
    // it in any case is told by one search.
    if (text.trimmed().isEmpty() || !AiTextFind::containsIgnoringCase(text, QLatin1String("design")))
        return artifacts;
    if (AiTextFind::contains(text, QLatin1String("```orvane-design"))) {
        // A closed block decides the result even when it is blank. An unclosed one does not match,
        // and the heading gets its turn.
        if (const auto m = designBlock.match(text); m.hasMatch()) {
            artifacts.designText = m.captured(1).trimmed();
            return artifacts;
        }
    }
    if (const auto m = designHeading.match(text); m.hasMatch())
        artifacts.designText = m.captured(1).trimmed();
    return artifacts;
}

QString AiResponseHelper::_languageFromPath(const QString &path)
{
    static const QHash<QString, QString> languages{
        {QStringLiteral("dart"), QStringLiteral("dart")},       {QStringLiteral("yaml"), QStringLiteral("yaml")},
        {QStringLiteral("yml"), QStringLiteral("yaml")},        {QStringLiteral("json"), QStringLiteral("json")},
        {QStringLiteral("md"), QStringLiteral("markdown")},     {QStringLiteral("xml"), QStringLiteral("xml")},
        {QStringLiteral("html"), QStringLiteral("html")},       {QStringLiteral("htm"), QStringLiteral("html")},
        {QStringLiteral("css"), QStringLiteral("css")},         {QStringLiteral("js"), QStringLiteral("javascript")},
        {QStringLiteral("mjs"), QStringLiteral("javascript")},  {QStringLiteral("kt"), QStringLiteral("kotlin")},
        {QStringLiteral("swift"), QStringLiteral("swift")},
    };
    // Without a dot lastIndexOf gives -1, so mid(0) keeps the whole path: "Makefile" yields
    // "makefile". An extension missing from the table is its own language.
    const QString extension = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    return languages.value(extension, extension);
}

QString AiResponseHelper::fileDocIdFromPath(const QString &path)
{
    QString id = path;
    return id.replace(QLatin1Char('/'), QLatin1String("__"));
}

} // namespace orvane
