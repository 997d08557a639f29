#include "app/ai/markup/ai_cursor_file_diff_helper.h"

#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_cursor_edit_paths_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/ai/model/text_diff_helper.h"
#include "app/core/map_readers.h"

#include <tuple>

namespace orvane {
namespace {

// A whole number as itself, another number truncated toward zero, a text
// parsed as a whole number; anything else, and a number that does not fit
// a 64-bit integer (or is not finite), is absent.
std::optional<qint64> readPayloadCount(const AiPlainJson *value)
{
    if (!value)
        return std::nullopt;
    if (value->isNumber())
        return integerFromReal(value->number(), IntegerFromReal::Truncate);
    if (value->isString()) {
        bool ok = false;
        const qint64 n = value->text().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> textOf(const AiPlainJson *value)
{
    if (!value)
        return std::nullopt;
    if (value->isString())
        return value->text();
    if (value->isNumber())
        return QString::number(value->number());
    if (value->isBool())
        return value->flag() ? QStringLiteral("true") : QStringLiteral("false");
    return std::nullopt;
}

bool isTrue(const AiPlainJson *value)
{
    return value && value->isBool() && value->flag();
}

std::optional<QString> withoutPlaceholder(const std::optional<QString> &text)
{
    return AiChatHistorySlimHelper::isOmittedPlaceholder(text) ? std::nullopt : text;
}

} // namespace

std::optional<AiFileDiffActivity> AiCursorFileDiffHelper::activityFromFenceBody(const QString &body,
                                                                                const AiFileContents &existingFiles,
                                                                                const AiFileContents &fileBaselines,
                                                                                bool isOpen, const QString &path)
{
    if (!AiCursorEditPathsHelper::isEditableFilePath(path) || !isSyncedPath(path))
        return std::nullopt;
    if (!body.trimmed().startsWith(QLatin1Char('{')))
        return std::nullopt;
    const auto decoded = AiCursorToolPayloadHelper::readJsonMapFromMarkdownFence(body);
    if (!decoded)
        return std::nullopt;
    const AiPlainJson &payload = *decoded;
    AiFileDiffActivity card;
    card.pathHint = path;
    static const std::vector<AiPlainJson> kNoLines;
    const AiPlainJson *lines = payload.member(QLatin1String("previewLines"));
    for (const AiPlainJson &o : lines && lines->isArray() ? lines->items() : kNoLines) {
        if (!o.isObject())
            continue;
        const AiPlainJson *kind = o.member(QLatin1String("t"));
        const QString t = kind && kind->isString() ? kind->text() : QString();
        AiDiffLine line;
        line.type = t == QLatin1String("add") ? AiDiffLineType::add
                  : t == QLatin1String("remove") ? AiDiffLineType::remove
                                                 : AiDiffLineType::context;
        line.text = textOf(o.member(QLatin1String("text"))).value_or(QString());
        line.oldLine = readPayloadCount(o.member(QLatin1String("o")));
        line.newLine = readPayloadCount(o.member(QLatin1String("n")));
        if (!AiChatHistorySlimHelper::isOmittedPlaceholder(line.text))
            card.previewLines.append(line);
    }
    card.oldContent = withoutPlaceholder(textOf(payload.member(QLatin1String("oldContent"))));
    if (!card.oldContent)
        card.oldContent = withoutPlaceholder(lookupBaseline(path, fileBaselines, existingFiles));
    card.newContent = withoutPlaceholder(textOf(payload.member(QLatin1String("newContent"))));
    if (!card.newContent)
        card.newContent = withoutPlaceholder(lookupExisting(path, existingFiles));
    card.additions = readPayloadCount(payload.member(QLatin1String("additions"))).value_or(0);
    card.deletions = readPayloadCount(payload.member(QLatin1String("deletions"))).value_or(0);
    card.remainingLineCount = readPayloadCount(payload.member(QLatin1String("remainingLineCount"))).value_or(0);
    card.hunkCount = readPayloadCount(payload.member(QLatin1String("hunkCount"))).value_or(0);
    card.isStreaming = isOpen || isTrue(payload.member(QLatin1String("isStreaming")));
    card.diffString = capCursorDiffString(textOf(payload.member(QLatin1String("diffString"))));
    if (card.previewLines.isEmpty() && card.diffString) {
        card.previewLines = linesFromUnifiedDiff(card.diffString, 64);
        if (!card.previewLines.isEmpty() && card.hunkCount == 0)
            card.hunkCount = 1;
        if (card.remainingLineCount == 0)
            card.remainingLineCount = remainingChangedLinesInDiffString(*card.diffString, card.previewLines.size());
    }
    if (card.previewLines.isEmpty() && card.newContent) {
        // A card without lines but with the file's text shows the start of
        // the change, unless its own counts say the texts cannot explain it
        // (added lines fewer than the file has, and no text before).
        const bool hasOld = card.oldContent && !card.oldContent->isEmpty();
        if (hasOld || (card.deletions == 0 && (card.additions == 0 || card.additions >= lineCount(*card.newContent)))) {
            const TextDiffResult diff =
                TextDiffHelper::computePreview(*card.newContent, hasOld ? card.oldContent : std::nullopt);
            card.previewLines = diff.lines;
            if (card.additions == 0 && card.deletions == 0) {
                card.additions = diff.additions;
                card.deletions = diff.deletions;
            }
            if (card.remainingLineCount == 0)
                card.remainingLineCount = diff.remainingLineCount;
            if (card.hunkCount == 0)
                card.hunkCount = diff.hunkCount;
        }
    }
    if (card.additions == 0 && card.deletions == 0 && !card.previewLines.isEmpty())
        std::tie(card.additions, card.deletions) = countsFromPreviewLines(card.previewLines);
    card.isNewFile = card.deletions <= 0 && (!card.oldContent || card.oldContent->isEmpty())
        && (isTrue(payload.member(QLatin1String("isNewFile"))) || card.additions >= 1 || card.isStreaming);
    return card;
}

std::optional<QString> AiCursorFileDiffHelper::lookupExisting(const QString &path, const AiFileContents &files)
{
    for (const auto &[key, value] : files) {
        if (key == path)
            return value;
    }
    for (const auto &[key, value] : files) {
        if (key.endsWith(QLatin1Char('/') + path) || path.endsWith(QLatin1Char('/') + key))
            return value;
    }
    return std::nullopt;
}

std::optional<QString> AiCursorFileDiffHelper::lookupBaseline(const QString &path, const AiFileContents &baselines,
                                                              const AiFileContents &fallback)
{
    if (auto found = lookupExisting(path, baselines))
        return found;
    return lookupExisting(path, fallback);
}

QList<AiDiffLine> AiCursorFileDiffHelper::linesFromUnifiedDiff(const std::optional<QString> &diff, qsizetype maxLines)
{
    static const AiTextPattern hunkHeader(QStringLiteral("^@@\\s+-(\\d+)(?:,\\d+)?\\s+\\+(\\d+)(?:,\\d+)?\\s+@@"));
    QList<AiDiffLine> lines;
    if (!diff || diff->trimmed().isEmpty() || AiChatHistorySlimHelper::isOmittedPlaceholder(diff))
        return lines;
    qint64 oldLine = 1;
    qint64 newLine = 1;
    for (const QString &line : diff->split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("@@"))) {
            if (const auto m = hunkHeader.match(line); m.hasMatch()) {
                bool okOld = false;
                bool okNew = false;
                const qint64 o = m.captured(1).toLongLong(&okOld);
                const qint64 n = m.captured(2).toLongLong(&okNew);
                oldLine = okOld ? o : oldLine;
                newLine = okNew ? n : newLine;
            }
            continue;
        }
        if (line.startsWith(QLatin1String("---")) || line.startsWith(QLatin1String("+++"))
            || line.startsWith(QLatin1Char('\\')))
            continue;
        if (line.isEmpty()) {
            ++oldLine;
            ++newLine;
            continue;
        }
        if (line.startsWith(QLatin1Char('+'))) {
            lines.append({AiDiffLineType::add, line.mid(1), std::nullopt, newLine++});
        } else if (line.startsWith(QLatin1Char('-'))) {
            lines.append({AiDiffLineType::remove, line.mid(1), oldLine++, std::nullopt});
        } else {
            lines.append({AiDiffLineType::context, line.startsWith(QLatin1Char(' ')) ? line.mid(1) : line, oldLine++,
                          newLine++});
        }
        if (maxLines > 0 && lines.size() >= maxLines)
            break;
    }
    return lines;
}

qint64 AiCursorFileDiffHelper::remainingChangedLinesInDiffString(const QString &diff, qint64 shown)
{
    qint64 changed = 0;
    for (const QString &line : diff.split(QLatin1Char('\n'))) {
        if ((line.startsWith(QLatin1Char('+')) && !line.startsWith(QLatin1String("+++")))
            || (line.startsWith(QLatin1Char('-')) && !line.startsWith(QLatin1String("---"))))
            ++changed;
    }
    return std::max<qint64>(0, changed - shown);
}

std::optional<QString> AiCursorFileDiffHelper::capCursorDiffString(const std::optional<QString> &diff)
{
    if (!diff || diff->trimmed().isEmpty() || AiChatHistorySlimHelper::isOmittedPlaceholder(diff))
        return std::nullopt;
    return safeLeft(*diff, 16384);
}

} // namespace orvane
