#include "app/ai/markup/ai_chat_display_helper.h"

#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ecma_white_space.h"
#include "app/remote/message_model.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <array>
#include <cmath>
#include <vector>

namespace orvane {
namespace {
namespace displayquestions {

constexpr qsizetype kKeyWindow = 2500;
constexpr qsizetype kUnscannedLength = 8000;

const QString &idKey()
{
    static const QString key = QStringLiteral("\"id\"");
    return key;
}
const QString &promptKey()
{
    static const QString key = QStringLiteral("\"prompt\"");
    return key;
}
const QString &optionsKey()
{
    static const QString key = QStringLiteral("\"options\"");
    return key;
}

// JSON "any, read as text": strings as they are, numbers and flags in their
// JSON spelling, anything else empty.
QString jsonAsText(const QJsonValue &value)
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

// Finds the balanced end of every object the candidate walk asks for in one
// pass over the text. The reader's state at a position (outside a string,
// inside one, just after a backslash inside one) fully decides how it goes
// on, apart from the depth; a nested "{" is the same reader started afresh.
// So the result of "scan on at depth one from here in this state" is kept
// for every position and state the first time it is learnt, and each
// (position, state) is read at most once however many braces ask.
class BalancedEnds {
public:
    explicit BalancedEnds(const QString &text)
        : _text(text)
    {
        for (auto &memo : _memo)
            memo.assign(static_cast<size_t>(text.size()) + 1, static_cast<qint32>(kUnknown));
    }

    // The offset after the "}" that closes the object opened at `brace`, or
    // -1 when it never closes.
    qsizetype endOf(qsizetype brace)
    {
        struct Frame {
            qsizetype pos;
            int state;
            std::vector<std::pair<qsizetype, int>> path;
        };
        std::vector<Frame> stack;
        stack.push_back({brace + 1, kOut, {}});
        qsizetype result = -1;
        while (!stack.empty()) {
            Frame &frame = stack.back();
            qsizetype resolved = kUnknown;
            while (resolved == kUnknown) {
                const qsizetype pos = frame.pos;
                if (pos >= _text.size()) {
                    resolved = -1;
                    break;
                }
                const qsizetype known = _memo[static_cast<size_t>(frame.state)][static_cast<size_t>(pos)];
                if (known != kUnknown) {
                    resolved = known;
                    break;
                }
                frame.path.emplace_back(pos, frame.state);
                const QChar c = _text.at(pos);
                if (frame.state == kOut) {
                    if (c == QLatin1Char('"')) {
                        frame.state = kIn;
                    } else if (c == QLatin1Char('{')) {
                        frame.pos = pos + 1;
                        stack.push_back({pos + 1, kOut, {}});
                        break;
                    } else if (c == QLatin1Char('}')) {
                        resolved = pos + 1;
                        break;
                    }
                } else if (frame.state == kIn) {
                    if (c == QLatin1Char('\\'))
                        frame.state = kEscaped;
                    else if (c == QLatin1Char('"'))
                        frame.state = kOut;
                } else {
                    frame.state = kIn;
                }
                frame.pos = pos + 1;
            }
            if (resolved == kUnknown)
                continue; // a nested object was pushed
            // Pop frames while results are known: a closed nested object
            // lets its parent go on after it, an unclosed one ends them all.
            for (;;) {
                Frame &done = stack.back();
                for (const auto &[pos, state] : done.path)
                    _memo[static_cast<size_t>(state)][static_cast<size_t>(pos)] = static_cast<qint32>(resolved);
                stack.pop_back();
                if (stack.empty()) {
                    result = resolved;
                    break;
                }
                if (resolved >= 0) {
                    stack.back().pos = resolved;
                    stack.back().state = kOut;
                    break;
                }
            }
        }
        return result;
    }

private:
    static constexpr qsizetype kUnknown = -2;
    static constexpr int kOut = 0;
    static constexpr int kIn = 1;
    static constexpr int kEscaped = 2;
    const QString &_text;
    std::array<std::vector<qint32>, 3> _memo;
};

// Start offsets of every occurrence of `needle`, in order.
std::vector<qsizetype> occurrences(const QString &text, const QString &needle)
{
    std::vector<qsizetype> out;
    for (qsizetype at = AiTextFind::indexOf(text, needle); at >= 0; at = AiTextFind::indexOf(text, needle, at + 1))
        out.push_back(at);
    return out;
}

// Whether a key occurrence lies wholly inside [from, from + window); the
// cursor only moves forward because the braces are visited in order.
bool keyInWindow(const std::vector<qsizetype> &starts, size_t &cursor, qsizetype from, qsizetype windowEnd,
                 qsizetype keyLength)
{
    while (cursor < starts.size() && starts[cursor] < from)
        ++cursor;
    return cursor < starts.size() && starts[cursor] + keyLength <= windowEnd;
}

QString normalisedPrompt(const QString &prompt)
{
    return prompt.simplified();
}

std::optional<AiQuestionPrompt> questionOf(const QJsonObject &object)
{
    AiQuestionPrompt question;
    question.id = jsonAsText(object.value(QLatin1String("id"))).trimmed();
    question.prompt = jsonAsText(object.value(QLatin1String("prompt"))).trimmed();
    if (question.id.isEmpty() || question.prompt.isEmpty())
        return std::nullopt;
    const QJsonValue options = object.value(QLatin1String("options"));
    if (!options.isArray())
        return std::nullopt;
    for (const QJsonValue &entry : options.toArray()) {
        AiQuestionOption option;
        if (entry.isObject()) {
            const QJsonObject o = entry.toObject();
            option.id = jsonAsText(o.value(QLatin1String("id"))).trimmed();
            const QString label = jsonAsText(o.value(QLatin1String("label"))).trimmed();
            if (option.id.isEmpty() || label.isEmpty())
                continue;
            const auto [cleaned, recommended] = AiChatDisplayHelper::_questionOptionLabel(
                label, AiChatDisplayHelper::_readTruthy(o.value(QLatin1String("recommended")).toVariant()));
            option.label = cleaned;
            option.recommended = recommended;
            const QJsonValue description = o.value(QLatin1String("description"));
            if (!description.isUndefined() && !description.isNull())
                option.description = jsonAsText(description);
        } else if (entry.isString()) {
            const QString label = entry.toString().trimmed();
            if (label.isEmpty())
                continue;
            const auto [cleaned, recommended] = AiChatDisplayHelper::_questionOptionLabel(label, false);
            option.id = option.label = cleaned;
            option.recommended = recommended;
        } else {
            continue;
        }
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

// One block of "```(?:json|JSON)?\s*\n([\s\S]*?)```", as offsets.
struct JsonishFence {
    qsizetype start = 0;
    qsizetype bodyStart = 0;
    qsizetype bodyEnd = 0;
    qsizetype end = 0;
};

// Every such block, left to right as a global match finds them, read by
// hand: a reply has a block for every closing fence that a line break
// follows, and the expression's set-up cost more than each of them. At
// three backticks the tag is taken when it is there; the white space after
// must hold a line break, and the body starts after its last one (the
// greedy run gives back only what the break needs); the body ends at the
// next three backticks. A body without them has no match, and none after it
// can close either, beyond the backticks of one longer run.
std::vector<JsonishFence> jsonishFences(QStringView text)
{
    std::vector<JsonishFence> out;
    const QLatin1String ticks("```");
    qsizetype unclosedFrom = -1;
    for (qsizetype at = AiTextFind::indexOf(text, ticks); at >= 0;) {
        qsizetype i = at + 3;
        const QStringView rest = text.mid(i);
        if (rest.startsWith(QLatin1String("json")) || rest.startsWith(QLatin1String("JSON")))
            i += 4;
        qsizetype bodyStart = -1;
        for (; i < text.size() && EcmaWhiteSpace::contains(text.at(i)); ++i) {
            if (text.at(i) == QLatin1Char('\n'))
                bodyStart = i + 1;
        }
        if (bodyStart >= 0 && (unclosedFrom < 0 || bodyStart < unclosedFrom)) {
            const qsizetype close = AiTextFind::indexOf(text, ticks, bodyStart);
            if (close >= 0) {
                out.push_back({at, bodyStart, close, close + 3});
                at = AiTextFind::indexOf(text, ticks, close + 3);
                continue;
            }
            unclosedFrom = bodyStart;
        }
        at = AiTextFind::indexOf(text, ticks, at + 1);
    }
    return out;
}

// Whether a body can be a question at all: the reader wants an object.
bool opensObject(QStringView body)
{
    for (const QChar c : body) {
        if (!c.isSpace())
            return c == QLatin1Char('{');
    }
    return false;
}

// The blocks whose body opens an object, each with its body as the
// expression would capture it: from the subject it would see, where a lone
// surrogate reads as U+FFFD. The blocks stand at the same places in both,
// and that copy is made only once a body is wanted.
std::vector<std::pair<JsonishFence, QString>> objectFences(const QString &text)
{
    std::vector<std::pair<JsonishFence, QString>> out;
    std::optional<QString> subject;
    for (const auto &fence : jsonishFences(text)) {
        const auto body = [&fence](QStringView from) {
            return from.mid(fence.bodyStart, fence.bodyEnd - fence.bodyStart);
        };
        if (!opensObject(body(text)))
            continue;
        if (!subject)
            subject = AiTextPattern::matchable(text);
        out.emplace_back(fence, body(*subject).toString());
    }
    return out;
}

void addUnique(QList<AiQuestionPrompt> &out, QSet<QString> &seen, std::optional<AiQuestionPrompt> question)
{
    if (question && !seen.contains(question->id)) {
        seen.insert(question->id);
        out.append(std::move(*question));
    }
}

// The answer read from one "[Answer]" part, as (answer, prompt).
std::optional<std::pair<QString, QString>> answerPair(const QString &part)
{
    const auto prompt = AiChatDisplayHelper::userAnswerQuestionPrompt(part);
    const auto preview = AiChatDisplayHelper::userAnswerPreview(part);
    if (!prompt || !preview || preview->isEmpty())
        return std::nullopt;
    return std::make_pair(*preview, *prompt);
}

QString firstLineOf(const QString &text)
{
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    return lf < 0 ? text : text.left(lf);
}

} // namespace displayquestions
} // namespace

std::optional<AiQuestionPrompt> AiChatDisplayHelper::questionFromJson(const QJsonObject &object)
{
    return displayquestions::questionOf(object);
}

std::optional<AiQuestionPrompt> AiChatDisplayHelper::questionFromJson(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return _parseQuestion(value.toString());
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QJsonObject) {
        const QJsonObject object = value.typeId() == QMetaType::QJsonObject
            ? value.toJsonObject()
            : QJsonObject::fromVariantMap(value.toMap());
        return _parseQuestion(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    return std::nullopt;
}

std::optional<AiQuestionPrompt> AiChatDisplayHelper::_parseQuestion(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('{')))
        return std::nullopt;
    // Qt's reader refuses nesting beyond its limit with an error instead of
    // recursing without bound, so hostile depth is just "no question".
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return displayquestions::questionOf(document.object());
}

std::pair<QString, bool> AiChatDisplayHelper::_questionOptionLabel(const QString &label, bool recommendedFlag)
{
    const auto m = patterns().recommendedLabelSuffix.match(label);
    if (!m.hasMatch())
        return {label, recommendedFlag};
    const QString rest = label.left(m.capturedStart()).trimmed();
    return {rest.isEmpty() ? label.trimmed() : rest, true};
}

bool AiChatDisplayHelper::_readTruthy(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() != QMetaType::QString)
        return false;
    const QString v = value.toString().trimmed().toLower();
    return v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("1");
}

bool AiChatDisplayHelper::shouldScanForQuestions(const QString &text)
{
    if (AiTextFind::contains(text, QLatin1String("```orvane-question")))
        return true;
    if (!AiTextFind::contains(text, QLatin1String("```json")) && !AiTextFind::contains(text, QLatin1String("```JSON"))
        && text.size() > displayquestions::kUnscannedLength)
        return false;
    return AiTextFind::contains(text, displayquestions::promptKey())
        && AiTextFind::contains(text, displayquestions::optionsKey());
}

QList<AiQuestionPrompt> AiChatDisplayHelper::questionsForUi(const QString &text, const ParsedAiChatDisplay *cachedDisplay)
{
    if (cachedDisplay)
        return cachedDisplay->questions;
    if (shouldScanForQuestions(text))
        return _extractQuestions(text);
    return {};
}

QList<std::pair<qsizetype, qsizetype>> AiChatDisplayHelper::_jsonObjectCandidates(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> out;
    // A candidate needs all three keys, so a text without one of them ends
    // the search before the other two are looked for.
    const auto options = displayquestions::occurrences(text, displayquestions::optionsKey());
    if (options.empty())
        return out;
    const auto prompts = displayquestions::occurrences(text, displayquestions::promptKey());
    if (prompts.empty())
        return out;
    const auto ids = displayquestions::occurrences(text, displayquestions::idKey());
    if (ids.empty())
        return out;
    size_t idCursor = 0;
    size_t promptCursor = 0;
    size_t optionsCursor = 0;
    displayquestions::BalancedEnds ends(text);
    qsizetype at = text.indexOf(QLatin1Char('{'));
    while (at >= 0) {
        const qsizetype windowEnd = std::min(text.size(), at + displayquestions::kKeyWindow);
        qsizetype next = at + 1;
        if (displayquestions::keyInWindow(ids, idCursor, at, windowEnd, displayquestions::idKey().size())
            && displayquestions::keyInWindow(prompts, promptCursor, at, windowEnd, displayquestions::promptKey().size())
            && displayquestions::keyInWindow(options, optionsCursor, at, windowEnd, displayquestions::optionsKey().size())) {
            const qsizetype end = ends.endOf(at);
            if (end >= 0) {
                out.append({at, end});
                next = end;
            }
        }
        at = text.indexOf(QLatin1Char('{'), next);
    }
    return out;
}

std::optional<qsizetype> AiChatDisplayHelper::_balancedJsonEnd(const QString &text, qsizetype start)
{
    if (start < 0 || start >= text.size() || text.at(start) != QLatin1Char('{'))
        return std::nullopt;
    const qsizetype end = displayquestions::BalancedEnds(text).endOf(start);
    if (end < 0)
        return std::nullopt;
    return end;
}

QList<AiQuestionPrompt> AiChatDisplayHelper::_extractQuestions(const QString &text)
{
    QList<AiQuestionPrompt> out;
    QSet<QString> seen;
    const auto &p = patterns();
    if (AiTextFind::contains(text, QLatin1String("orvane-question"))) {
        for (auto it = p.questionClosed.globalMatch(text); it.hasNext();)
            displayquestions::addUnique(out, seen, _parseQuestion(it.next().captured(1)));
    }
    for (const auto &[fence, body] : displayquestions::objectFences(text))
        displayquestions::addUnique(out, seen, _parseQuestion(body));
    for (const auto &[start, end] : _jsonObjectCandidates(text))
        displayquestions::addUnique(out, seen, _parseQuestion(text.mid(start, end - start)));
    return out;
}

QString AiChatDisplayHelper::_stripQuestionPayloads(const QString &text)
{
    if (QStringView(text).trimmed().isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (const auto &[fence, body] : displayquestions::objectFences(text)) {
        if (!_parseQuestion(body))
            continue;
        out += QStringView(text).mid(copied, fence.start - copied);
        copied = fence.end;
    }
    out += QStringView(text).mid(copied);
    // Every question object goes in one rebuild, each at its own place.
    const auto candidates = _jsonObjectCandidates(out);
    if (!candidates.isEmpty()) {
        QString rebuilt;
        rebuilt.reserve(out.size());
        qsizetype from = 0;
        for (const auto &[start, end] : candidates) {
            if (!_parseQuestion(out.mid(start, end - start)))
                continue;
            rebuilt += QStringView(out).mid(from, start - from);
            from = end;
        }
        rebuilt += QStringView(out).mid(from);
        out = rebuilt;
    }
    static const AiTextPattern blankRuns(QStringLiteral("\\n{3,}"));
    return blankRuns.removeAll(out, QStringLiteral("\n\n"));
}

QList<AiQuestionPrompt> AiChatDisplayHelper::_extractQuestionFencesOnly(const QString &text)
{
    QList<AiQuestionPrompt> out;
    if (text.isEmpty() || !AiTextFind::contains(text, QLatin1String("orvane-question")))
        return out;
    QSet<QString> seen;
    for (auto it = patterns().questionClosed.globalMatch(text); it.hasNext();)
        displayquestions::addUnique(out, seen, _parseQuestion(it.next().captured(1)));
    return out;
}

bool AiChatDisplayHelper::isUserAnswerMessage(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return QStringView(text).mid(i).startsWith(QLatin1String("[Answer]"));
}

std::optional<QString> AiChatDisplayHelper::userAnswerQuestionPrompt(const QString &text)
{
    if (!isUserAnswerMessage(text))
        return std::nullopt;
    const QString first = displayquestions::firstLineOf(text.trimmed()).trimmed();
    if (!first.startsWith(QLatin1String("[Answer]")))
        return std::nullopt;
    return first.mid(8).trimmed();
}

std::optional<QString> AiChatDisplayHelper::userAnswerPreview(const QString &text)
{
    if (!isUserAnswerMessage(text))
        return std::nullopt;
    const QString trimmed = text.trimmed();
    for (const QString &line : trimmed.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QStringLiteral("\u2192 ")))
            return t.mid(2).trimmed();
    }
    QString first = displayquestions::firstLineOf(trimmed).trimmed();
    const qsizetype marker = first.indexOf(QLatin1String("[Answer] "));
    if (marker >= 0)
        first.remove(marker, 9);
    return first.trimmed();
}

QList<std::pair<QString, QString>> AiChatDisplayHelper::userAnswerPairs(const QString &text)
{
    QList<std::pair<QString, QString>> pairs;
    if (!isUserAnswerMessage(text))
        return pairs;
    const QString trimmed = text.trimmed();
    static const AiTextPattern split(QStringLiteral("(?=\\n?\\[Answer\\])"));
    qsizetype from = 0;
    QStringList parts;
    for (auto it = split.globalMatch(trimmed); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        if (at > from) {
            parts.append(trimmed.mid(from, at - from));
            from = at;
        }
    }
    parts.append(trimmed.mid(from));
    for (const QString &part : parts) {
        if (auto pair = displayquestions::answerPair(part))
            pairs.append(*pair);
    }
    if (pairs.isEmpty()) {
        if (auto pair = displayquestions::answerPair(trimmed))
            pairs.append(*pair);
    }
    return pairs;
}

QMap<QString, QString> AiChatDisplayHelper::questionAnswersFromHistory(const QList<MessageModel> &messages)
{
    constexpr qsizetype kReadLast = 24;
    QMap<QString, QString> answers;
    QHash<QString, std::pair<QString, QString>> asked;
    const qsizetype first = std::max<qsizetype>(0, messages.size() - kReadLast);
    for (qsizetype i = first; i < messages.size(); ++i) {
        const MessageModel &message = messages.at(i);
        if (message.role == MessageRole::assistant) {
            for (const auto &question : _extractQuestionFencesOnly(message.content))
                asked.insert(displayquestions::normalisedPrompt(question.prompt), {message.uid, question.id});
        } else if (message.role == MessageRole::user && isUserAnswerMessage(message.content)) {
            for (const auto &[answer, prompt] : userAnswerPairs(message.content)) {
                const auto found = asked.constFind(displayquestions::normalisedPrompt(prompt));
                if (found != asked.cend())
                    answers.insert(found->first + QLatin1Char(':') + found->second, answer);
            }
        }
    }
    return answers;
}

} // namespace orvane
