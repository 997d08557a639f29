/*
 * Derives a chat's titles and its copyable text from raw titles and message text. Titles for
 * messages and tabs pass through one cleaner and then a shared cut with its own limit per use,
 * while fork titles are only trimmed and cut. The summary and copy methods start from the parsed
 * message and fall back step by step to rawer text.
 */
#include "app/ai/markup/ai_chat_display_helper.h"

#include "app/ai/markup/ai_activity_sanitize_helper.h"
#include "app/ai/model/ai_text_cut.h"

namespace orvane {
namespace {
namespace displaytitles {

constexpr qsizetype kChatTitleLimit = 50;
constexpr qsizetype kForkTitleLimit = 40;
constexpr qsizetype kTabTitleLimit = 36;
constexpr qsizetype kSummaryLimit = 280;

// Both the fallback title of the cleaner and a value isDefaultChatTitle compares against, so a
// title that cleans to nothing still counts as a default one.
const QString &newConversation()
{
    static const QString title = QStringLiteral("New conversation");
    return title;
}

// Longer than the limit: the first `limit` units, trimmed, and an ellipsis;
// the cut never splits a surrogate pair.
QString cut(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    return safeLeft(text, limit).trimmed() + QChar(0x2026);
}

QString firstLine(const QString &text)
{
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    return lf < 0 ? text : text.left(lf);
}

} // namespace displaytitles
} // namespace

// Zero and negative numbers also give "Conversation 1". Every result satisfies isDefaultChatTitle,
// so a change of wording here must be matched there.
QString AiChatDisplayHelper::defaultChatTitleForIndex(int n)
{
    return n > 1 ? QStringLiteral("Conversation %1").arg(n) : QStringLiteral("Conversation 1");
}

bool AiChatDisplayHelper::isDefaultChatTitle(const QString &title)
{
    // Covers any number, so a title typed by hand such as "Chat 12" counts as a default too.
    static const AiTextPattern numbered(QStringLiteral("^(Chat|Conversation) \\d+$"));
    const QString t = title.trimmed();
    return t.isEmpty() || t == displaytitles::newConversation() || t == QLatin1String("Conversation 1")
        || t == QLatin1String("New chat") || t == QLatin1String("Chat 1") || numbered.isMatch(t);
}

QString AiChatDisplayHelper::_cleanChatTitleLine(const QString &line)
{
    static const AiTextPattern answerMarker(QStringLiteral("^\\[Answer\\]\\s*"));
    static const AiTextPattern headingMarks(QStringLiteral("^#+\\s*"));
    static const AiTextPattern emphasis(QStringLiteral("[*`_~]"));
    QString out = line.trimmed();
    // The order matters because both patterns are anchored at the start: "[Answer] ## Fix *it*"
    // becomes "## Fix *it*", then "Fix *it*", then "Fix it".
    out = answerMarker.removeAll(out);
    out = headingMarks.removeAll(out);
    // Marks go wherever they stand, so "my_file" becomes "myfile"; simplified() also turns line
    // breaks into single spaces.
    out = emphasis.removeAll(out).simplified();
    return out.isEmpty() ? displaytitles::newConversation() : out;
}

QString AiChatDisplayHelper::chatTitleFromMessage(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return displaytitles::newConversation();
    if (isUserAnswerMessage(trimmed)) {
        const auto preview = userAnswerPreview(trimmed);
        if (preview && !preview->isEmpty())
            return displaytitles::cut(_cleanChatTitleLine(*preview), displaytitles::kChatTitleLimit);
    }
    // The text is already trimmed, so its first line cannot be blank.
    return displaytitles::cut(_cleanChatTitleLine(displaytitles::firstLine(trimmed).trimmed()), displaytitles::kChatTitleLimit);
}

QString AiChatDisplayHelper::forkChatTitleFrom(const QString &title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Fork");
    // The limit covers the title alone: 40 units, the ellipsis and the 7 units of the prefix make
    // 48 at most.
    return QStringLiteral("Fork \u00B7 ") + displaytitles::cut(trimmed, displaytitles::kForkTitleLimit);
}

QString AiChatDisplayHelper::displayTabTitle(const QString &title)
{
    const QString source = title.trimmed().isEmpty() ? QStringLiteral("Conversation") : title;
    return displaytitles::cut(_cleanChatTitleLine(source), displaytitles::kTabTitleLimit);
}

QString AiChatDisplayHelper::chatSummary(const QString &text)
{
    const ParsedAiChatDisplay display = parse(text);
    if (!display.summaryText.isEmpty())
        return display.summaryText;
    // A message with activities but no summary yields nothing, which keeps its raw markup out of
    // the summary.
    if (!display.activities.isEmpty())
        return QString();
    if (text.size() <= displaytitles::kSummaryLimit)
        return text;
    return safeLeft(text, displaytitles::kSummaryLimit).trimmed() + QChar(0x2026);
}

QString AiChatDisplayHelper::copyableAssistantText(const QString &text)
{
    const ParsedAiChatDisplay display = parse(text);
    if (!display.summaryText.trimmed().isEmpty())
        return display.summaryText.trimmed();
    const QString visible =
        _withoutDeveloperDump(AiActivitySanitizeHelper::sanitizeVisibleSummary(text)).trimmed();
    if (!visible.isEmpty())
        return visible;
    const QString summary = chatSummary(text).trimmed();
    if (!summary.isEmpty())
        return summary;
    // Reached, for instance, when there are activities but no summary; the answer is empty only
    // for blank input.
    return text.trimmed();
}

} // namespace orvane
