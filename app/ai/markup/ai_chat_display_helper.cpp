#include "app/ai/markup/ai_chat_display_helper.h"

#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/markup/ai_todo_verify_label_helper.h"

#include <QJsonArray>

#include <cmath>

namespace orvane {
namespace {

constexpr int kMulti = AiTextPattern::MultiLine;
constexpr int kMultiCi = AiTextPattern::MultiLine | AiTextPattern::CaseInsensitive;
constexpr int kCi = AiTextPattern::CaseInsensitive;

// JSON "any, read as text": strings as they are, numbers and flags in their
// JSON spelling, anything else empty.
QString jsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        return d == static_cast<double>(static_cast<qint64>(d)) && std::abs(d) < 9e15
            ? QString::number(static_cast<qint64>(d))
            : QString::number(d);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

bool isRecommendedValue(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (!value.isString())
        return false;
    const QString v = value.toString().trimmed().toLower();
    return v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("1");
}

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
    AiStatusStep step;
    if (const auto m = p.statusStateWord.match(content); m.hasMatch()) {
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

std::optional<AiQuestionPrompt> AiChatDisplayHelper::questionFromJson(const QJsonObject &object)
{
    AiQuestionPrompt question;
    question.id = jsonText(object.value(QLatin1String("id"))).trimmed();
    question.prompt = jsonText(object.value(QLatin1String("prompt"))).trimmed();
    if (question.id.isEmpty() || question.prompt.isEmpty())
        return std::nullopt;
    const auto &suffix = patterns().recommendedLabelSuffix;
    for (const QJsonValue &entry : object.value(QLatin1String("options")).toArray()) {
        AiQuestionOption option;
        if (entry.isString()) {
            option.id = option.label = entry.toString().trimmed();
        } else if (entry.isObject()) {
            const QJsonObject o = entry.toObject();
            option.id = jsonText(o.value(QLatin1String("id"))).trimmed();
            option.label = jsonText(o.value(QLatin1String("label"))).trimmed();
            const QString description = jsonText(o.value(QLatin1String("description"))).trimmed();
            if (!description.isEmpty())
                option.description = description;
            option.recommended = isRecommendedValue(o.value(QLatin1String("recommended")));
        } else {
            continue;
        }
        const auto m = suffix.match(option.label);
        if (m.hasMatch()) {
            const bool wasId = option.id == option.label;
            option.label = option.label.left(m.capturedStart()).trimmed();
            if (wasId && entry.isString())
                option.id = option.label;
            option.recommended = true;
        }
        if (option.id.isEmpty() || option.label.isEmpty())
            continue;
        question.options.append(option);
    }
    if (question.options.isEmpty())
        return std::nullopt;
    const QJsonValue allowCustom = object.value(QLatin1String("allowCustom"));
    question.allowCustom = !(allowCustom.isBool() && !allowCustom.toBool());
    const QJsonValue multiSelect = object.value(QLatin1String("multiSelect"));
    question.multiSelect = multiSelect.isBool() && multiSelect.toBool();
    return question;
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
