#include "app/ai/markup/ai_chat_display_helper.h"

#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/markup/ai_todo_verify_label_helper.h"


namespace orvane {
namespace {

constexpr int kMulti = AiTextPattern::MultiLine;
constexpr int kMultiCi = AiTextPattern::MultiLine | AiTextPattern::CaseInsensitive;
constexpr int kCi = AiTextPattern::CaseInsensitive;

} // namespace

AiChatDisplayPatterns::AiChatDisplayPatterns()
    : thinkingOpener(QStringLiteral("```(?:orvane-thinking|thinking)\\s*\\n"), kMulti)
    , thinkingClosed(QStringLiteral("```(?:orvane-thinking|thinking)\\s*\\n([\\s\\S]*?)```"), kMulti)
    , statusClosed(QStringLiteral("```orvane-status\\s*\\n([\\s\\S]*?)```"), kMulti)
    , statusOpen(QStringLiteral("```orvane-status\\s*\\n([\\s\\S]*)$"), kMulti)
    , reportClosed(QStringLiteral("```orvane-report\\s*\\n([\\s\\S]*?)```"), kMulti)
    , reportOpen(QStringLiteral("```orvane-report\\s*\\n([\\s\\S]*)$"), kMulti)
    , designBriefClosed(QStringLiteral("```orvane-design-brief\\s*\\n([\\s\\S]*?)```"), kMulti)
    , designBriefOpen(QStringLiteral("```orvane-design-brief\\s*\\n([\\s\\S]*)$"), kMulti)
    , designBriefHeading(
          QStringLiteral("(?:^|\\n)#{1,3}\\s*Design\\s+brief\\s*\\n([\\s\\S]*?)(?=\\n#{1,3}\\s|\\n```|$)"), kCi)
    , questionClosed(QStringLiteral("```orvane-question\\s*\\n([\\s\\S]*?)```"), kMulti)
    , jsonishFenceClosed(QStringLiteral("```(?:json|JSON)?\\s*\\n([\\s\\S]*?)```"), kMulti)
    // A quote inside the path is written as \" ; the value runs past it.
    , filePathInResponse(QStringLiteral("```orvane-(?:write|str-replace|file)\\s+path=\\x22((?:[^\\x22\\\\]|\\\\.)+)"
                                        "\\x22[^\\n]*\\n[\\s\\S]*?```"),
                         kMulti)
    , hiddenBlocks(QStringLiteral("```(?:orvane-thinking|thinking|orvane-question|orvane-status|orvane-design|"
                                  "orvane-design-brief|orvane-report|orvane-file|orvane-write|orvane-str-replace|"
                                  "orvane-answer|orvane-activity|orvane-command|orvane-critic)[\\s\\S]*?(?:```|$)"))
    , leakedFenceLabelLine(
          QStringLiteral("(?:^|\\n)[ \\t]*(?:`{3,}\\s*)?orvane-(?:thinking|activity|status|command|question)\\b[^\\n]*"),
          kCi)
    , summaryHeadingLine(QStringLiteral("^#{0,3}\\s*user-facing summary\\s*$"), kMultiCi)
    , recommendedLabelSuffix(QStringLiteral("\\s*\\(\\s*recommended\\s*\\)\\s*$"), kCi)
    , statusStateWord(QStringLiteral("^(active|done|pending|skipped)\\s*[:|]\\s*(.+)$"), kCi)
    , statusBracketWord(QStringLiteral("^(?:[-*\u2022]\\s+|\\d+[.)]\\s+)?(?:\\*\\*)?\\[(done|todo|in progress|working)\\]"
                                       "(?:\\*\\*)?\\s*(.*)$"),
                        kCi)
    , statusCheckBox(QStringLiteral("^[-*]\\s*\\[(x| )\\]\\s*(.+)$"), kCi)
    , statusBullet(QStringLiteral("^[-*\u2022]\\s+(.+)$"))
{
}

const AiChatDisplayPatterns &AiChatDisplayHelper::patterns()
{
    static const AiChatDisplayPatterns table;
    return table;
}

std::optional<AiStatusStep> AiChatDisplayHelper::parseStatusLine(const QString &line, const QString &projectTypeId)
{
    const QString content = line.trimmed();
    if (content.isEmpty())
        return std::nullopt;
    const auto &p = patterns();
    // Each form needs its own first character; a line that starts with
    // none of them is told without running the patterns.
    const QChar first = content.front();
    const bool ascii = first.unicode() < 128;
    const QChar lower = ascii ? QChar(first.toLatin1() | 0x20) : first;
    const bool mark = first == QLatin1Char('-') || first == QLatin1Char('*') || first == QChar(0x2022);
    const bool mayBeState = !ascii || lower == QLatin1Char('a') || lower == QLatin1Char('d')
        || lower == QLatin1Char('p') || lower == QLatin1Char('s');
    const bool mayBeBracket = mark || first == QLatin1Char('[') || (first >= QLatin1Char('0') && first <= QLatin1Char('9'));
    if (!mayBeState && !mayBeBracket)
        return std::nullopt;
    AiStatusStep step;
    if (const auto m = mayBeState ? p.statusStateWord.match(content) : QRegularExpressionMatch(); m.hasMatch()) {
        const QString word = m.captured(1).toLower();
        step.label = m.captured(2);
        step.isActive = word == QLatin1String("active");
        step.isDone = word == QLatin1String("done");
        step.isSkipped = word == QLatin1String("skipped");
    } else if (const auto m = p.statusBracketWord.match(content); m.hasMatch()) {
        const QString word = m.captured(1).toLower();
        step.label = m.captured(2);
        step.isActive = word == QLatin1String("in progress") || word == QLatin1String("working");
        step.isDone = word == QLatin1String("done");
    } else if (const auto m = p.statusCheckBox.match(content); m.hasMatch()) {
        step.label = m.captured(2);
        step.isDone = m.captured(1).compare(QLatin1String("x"), Qt::CaseInsensitive) == 0;
    } else if (const auto m = p.statusBullet.match(content); m.hasMatch()) {
        step.label = m.captured(1);
    } else {
        return std::nullopt;
    }
    step.label = AiTodoVerifyLabelHelper::normalize(step.label.trimmed(), projectTypeId);
    if (step.label.trimmed().isEmpty())
        return std::nullopt;
    return step;
}

QList<AiStatusStep> AiChatDisplayHelper::_parseStatusLines(const QString &body, const QString &projectTypeId)
{
    QList<AiStatusStep> steps;
    for (const QString &line : body.split(QLatin1Char('\n'))) {
        if (auto step = parseStatusLine(line, projectTypeId))
            steps.append(*step);
    }
    return steps;
}

QString AiChatDisplayHelper::removeLeakedFenceLabelLines(const QString &text)
{
    if (!text.contains(QLatin1String("orvane-"), Qt::CaseInsensitive))
        return text;
    return patterns().leakedFenceLabelLine.removeAll(text);
}

QStringList AiChatDisplayHelper::filePathsInResponse(const QString &text)
{
    static const QStringList tags{QStringLiteral("orvane-write"), QStringLiteral("orvane-str-replace"),
                                  QStringLiteral("orvane-file")};
    QStringList paths;
    for (const auto &block : AiMarkupFence::closedBlocks(text, tags, AiMarkupFence::Opener::WithAttributes)) {
        if (const auto path = AiMarkupFence::leadingPathAttribute(block.info))
            paths.append(*path);
    }
    return paths;
}

} // namespace orvane
