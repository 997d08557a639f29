// Writing a file change into a reply as its file-diff block.

#include "app/ai/markup/ai_cursor_file_diff_helper.h"

#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_pattern.h"
#include "app/core/ordered_json.h"

namespace orvane {
namespace {

const QString kFileDiffFenceMarker = QStringLiteral("<!-- orvane-cursor-file-diff -->");
constexpr qsizetype kMaxPreviewLines = 64;
constexpr qsizetype kMaxInlineContent = 2048;

bool writableContent(const std::optional<QString> &text)
{
    return text && !text->isEmpty() && !AiChatHistorySlimHelper::isOmittedPlaceholder(text)
        && text->size() <= kMaxInlineContent;
}

QString withoutLeadingSpace(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

QString unescapedAttr(const QString &value)
{
    QString out = value;
    out.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return out;
}

} // namespace

QString AiCursorFileDiffHelper::escapeAttr(const QString &path)
{
    QString out = path;
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return out;
}

QString AiCursorFileDiffHelper::encodePayload(const AiFileDiffActivity &card)
{
    Json payload = Json::object();
    payload["additions"] = card.additions;
    payload["deletions"] = card.deletions;
    payload["isNewFile"] = card.isNewFile;
    payload["isStreaming"] = card.isStreaming;
    payload["remainingLineCount"] = card.remainingLineCount;
    payload["hunkCount"] = card.hunkCount;
    Json lines = Json::array();
    for (const auto &line : card.previewLines) {
        if (static_cast<qsizetype>(lines.size()) >= kMaxPreviewLines)
            break;
        if (AiChatHistorySlimHelper::isOmittedPlaceholder(line.text))
            continue;
        Json entry = Json::object();
        entry["t"] = toWire(line.type).toStdString();
        entry["text"] = line.text.toStdString();
        if (line.oldLine)
            entry["o"] = *line.oldLine;
        if (line.newLine)
            entry["n"] = *line.newLine;
        lines.push_back(std::move(entry));
    }
    payload["previewLines"] = std::move(lines);
    if (const auto diff = capCursorDiffString(card.diffString); diff && !diff->isEmpty())
        payload["diffString"] = diff->toStdString();
    if (card.isStreaming && writableContent(card.oldContent))
        payload["oldContent"] = card.oldContent->toStdString();
    // A finished write that left the file as it was has nothing else to
    // show: without its text it would read back as an empty stub, and the
    // log would drop the card the reply's header still counts. Its text is
    // also the text before it, so that the card read back counts no change
    // instead of taking the text for a new file.
    const bool unchanged = !card.isStreaming && card.additions == 0 && card.deletions == 0
                           && card.previewLines.isEmpty() && !payload.contains("diffString");
    if ((card.isStreaming || unchanged) && writableContent(card.newContent))
        payload["newContent"] = card.newContent->toStdString();
    if (unchanged && writableContent(card.newContent))
        payload["oldContent"] = payload["newContent"];
    QString text = QString::fromStdString(payload.dump(-1, ' ', false, Json::error_handler_t::replace));
    text.replace(QStringLiteral("```"), AiCursorToolPayloadHelper::fenceTicksEscape());
    return text;
}

std::optional<QString> AiCursorFileDiffHelper::fileDiffFenceFromActivity(const AiFileDiffActivity &card)
{
    const QString path = card.pathHint.trimmed();
    if (path.isEmpty())
        return std::nullopt;
    return QStringLiteral("\n```orvane-file path=\"") + escapeAttr(path) + QStringLiteral("\"\n") + kFileDiffFenceMarker
        + QLatin1Char('\n') + encodePayload(card) + QStringLiteral("\n```\n");
}

QString AiCursorFileDiffHelper::upsertSynthesizedFence(const QString &text, const QString &block, const QString &path)
{
    static const AiTextPattern opener(QStringLiteral("```orvane-file\\s+path=\"((?:\\\\[\\s\\S]|[^\"\\\\])*)\""));
    const QString wanted = path.trimmed();
    if (wanted.isEmpty())
        return text + block;
    for (auto it = opener.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (!pathsReferToSameFile(unescapedAttr(m.captured(1)), wanted))
            continue;
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), m.capturedEnd());
        if (lineEnd < 0)
            continue;
        qsizetype markerAt = lineEnd + 1;
        while (markerAt < text.size() && (text.at(markerAt) == QLatin1Char(' ') || text.at(markerAt) == QLatin1Char('\t')))
            ++markerAt;
        if (!QStringView(text).mid(markerAt).startsWith(kFileDiffFenceMarker))
            continue;
        const qsizetype start = m.capturedStart();
        const qsizetype close = text.indexOf(QStringLiteral("```"), markerAt + kFileDiffFenceMarker.size());
        if (close < 0)
            return text.left(start) + withoutLeadingSpace(block);
        qsizetype end = close + 3;
        if (end < text.size() && text.at(end) == QLatin1Char('\n'))
            ++end;
        return text.left(start) + withoutLeadingSpace(block) + text.mid(end);
    }
    return text + block;
}

} // namespace orvane
