/*
 * Shrinks a chat message for the history. Very long text is first reduced to its head and tail,
 * with the closing recap added back if it fell in between; then file-diff fences lose their bulky
 * fields and long thinking blocks are cut. Both fence passes share rewriteBlocks, which copies
 * everything they decline unchanged. Sampling comes first, so the later passes work on bounded
 * text.
 */
#include "app/ai/markup/ai_chat_history_slim_helper.h"

#include "app/ai/markup/ai_chat_recap_sanitize_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/markup/ai_markup_fence.h"
#include "app/ai/model/ai_text_cut.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ai_text_pattern.h"

#include <QJsonDocument>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

// Sizes are in UTF-16 units. Text of up to 200000 units is not sampled for history; one unit more
// brings it down to about 41000 plus the recap.
constexpr qsizetype kSampleLimit = 200000;
constexpr qsizetype kMetaScanLimit = 40960;
// Head and tail add up to kMetaScanLimit exactly (24576 + 16384 = 40960). If their sum exceeded
// it, text just over the limit would have its middle repeated.
constexpr qsizetype kMetaHead = 24576;
constexpr qsizetype kMetaTail = 16384;
constexpr qsizetype kRecapLimit = 4000;
constexpr qsizetype kRecapProbe = 80;
constexpr qsizetype kThinkingLimit = 1200;
constexpr qsizetype kDiffStringLimit = 16384;
constexpr qsizetype kPreviewLineLimit = 64;

const QString kFileDiffMarker = QStringLiteral("<!-- orvane-cursor-file-diff -->");

// Takes the last mention of the phrase, in any case, and keeps from the start of its line to the
// end of the text. A heading with no body after it gives nothing.
std::optional<QString> recapBlock(const QString &text)
{
    const qsizetype at = text.lastIndexOf(QLatin1String("user-facing summary"), -1, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    // On the first line no line feed is found, and -1 + 1 gives 0, the start of the text.
    const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), at) + 1;
    QString block = text.mid(lineStart).trimmed();
    // The cut comes before the body check, so the check judges what would really be kept.
    if (block.size() > kRecapLimit)
        block = withoutTrailingSpace(safeLeft(block, kRecapLimit));
    const auto body = AiChatRecapSanitizeHelper::bodyAfterUserFacingSummary(block);
    if (!body || body->trimmed().isEmpty())
        return std::nullopt;
    return block;
}

QString sampleKeepingRecap(const QString &text)
{
    const QString sample = AiChatHistorySlimHelper::sampleForMetaScan(text);
    const auto recap = recapBlock(text);
    // The first 80 units tell whether the sample already has the recap. One that begins 20000
    // units before the end starts outside the 16384-unit tail, so it is appended.
    if (!recap || sample.contains(safeLeft(*recap, kRecapProbe)))
        return sample;
    return sample + QStringLiteral("\n\n") + *recap;
}

QString emptyPayload()
{
    return QStringLiteral(
        "{\"additions\":0,\"deletions\":0,\"isNewFile\":false,\"isStreaming\":false,\"previewLines\":[]}");
}

using OrderedJson = nlohmann::ordered_json;

// A string comes back without its JSON quotes, null as empty text, and any other value as its JSON
// form, so 12 gives "12".
QString jsonTextOf(const OrderedJson &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

// Rewrites every system-written block of `tags` (opener with attributes)
// through `rewrite`, which gets the block and answers its replacement or none.
template <typename Rewrite>
QString rewriteBlocks(const QString &text, const QStringList &tags, AiMarkupFence::Opener opener, Rewrite rewrite)
{
    QString out;
    qsizetype last = 0;
    bool changed = false;
    // Blocks must come in ascending order without overlap, since `last` only moves forward. It
    // stays put for a declined block, which is then copied along with the text before the next
    // replacement or at the end.
    for (const auto &block : AiMarkupFence::closedBlocks(text, tags, opener)) {
        const std::optional<QString> replacement = rewrite(block);
        if (!replacement)
            continue;
        out += QStringView(text).mid(last, block.start - last);
        out += *replacement;
        last = block.end;
        changed = true;
    }
    if (!changed)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

QString compactFileFences(const QString &text)
{
    if (!AiTextFind::contains(text, QLatin1String("```orvane-file")))
        return text;
    return rewriteBlocks(text, {QStringLiteral("orvane-file")}, AiMarkupFence::Opener::WithAttributes,
                         [&](const AiMarkupBlock &block) -> std::optional<QString> {
        if (!AiMarkupFence::leadingPathAttribute(block.info))
            return std::nullopt;
        // The marker must be the whole line right after the opener.
        const QStringView rest = QStringView(text).mid(block.bodyStart, block.bodyEnd - block.bodyStart);
        if (!rest.startsWith(kFileDiffMarker + QLatin1Char('\n')))
            return std::nullopt;
        const QString path = AiMarkupFence::leadingPathAttribute(block.info).value_or(QStringLiteral("file"));
        const QString body = rest.mid(kFileDiffMarker.size() + 1).toString().trimmed();
        // The opener is rebuilt with the path alone, so any other attribute it had is dropped.
        return QStringLiteral("\n```orvane-file path=") + AiMarkupFence::quoteAttribute(path) + QLatin1Char('\n')
            + kFileDiffMarker + QLatin1Char('\n') + AiChatHistorySlimHelper::compactFileDiffPayload(body, path)
            + QStringLiteral("\n```\n");
    });
}

QString shortenThinking(const QString &text)
{
    static const QStringList tags{QStringLiteral("orvane-thinking"), QStringLiteral("thinking")};
    // This one word is part of both tags, so a single search rules out text with neither.
    if (!AiTextFind::contains(text, QLatin1String("thinking")))
        return text;
    return rewriteBlocks(text, tags, AiMarkupFence::Opener::Bare, [&](const AiMarkupBlock &block) -> std::optional<QString> {
        if (block.bodyEnd - block.bodyStart <= kThinkingLimit)
            return std::nullopt;
        // A body of 1500 units keeps its first 1200 and gets a line with an ellipsis; one of
        // exactly 1200 is left alone. A block tagged "thinking" comes out as "orvane-thinking".
        return QStringLiteral("```orvane-thinking\n") + withoutTrailingSpace(safeLeft(block.body(text), kThinkingLimit))
            + QStringLiteral("\n\u2026\n```");
    });
}

} // namespace

QString AiChatHistorySlimHelper::slimForHistory(const QString &text)
{
    QString out = text.trimmed();
    if (out.isEmpty())
        return out;
    if (out.size() > kSampleLimit)
        out = sampleKeepingRecap(out);
    return shortenThinking(compactFileFences(out));
}

QString AiChatHistorySlimHelper::sampleForMetaScan(const QString &text)
{
    if (text.size() <= kMetaScanLimit)
        return text;
    // The line feed keeps the cut end of the head from running into the first line of the tail.
    return safeLeft(text, kMetaHead) + QLatin1Char('\n') + safeRight(text, kMetaTail);
}

// Tells whether a text merely stands for content that was left out. Null and empty texts do not
// count.
bool AiChatHistorySlimHelper::isOmittedPlaceholder(const std::optional<QString> &text)
{
    static const AiTextPattern omitted(QStringLiteral("\\[omitted\\s+\\d+\\s+chars\\]"), AiTextPattern::CaseInsensitive);
    if (!text || text->isEmpty())
        return false;
    // The text is a file's whole content as often as not: it is trimmed
    // as a view, and copied only when it may be a placeholder.
    const QStringView placeholder(u"\u0001");
    const QStringView trimmedView = QStringView(*text).trimmed();
    if (QStringView(*text) == placeholder || trimmedView == placeholder)
        return true;
    // Every form below holds "[omitted", in some case; most texts do not.
    if (!AiTextFind::containsIgnoringCase(trimmedView, QLatin1String("[omitted")))
        return false;
    const QString trimmed = trimmedView.toString();
    // The marker may follow real text: "abc...[omitted 90 chars]" counts as a placeholder as a
    // whole.
    return omitted.isMatch(trimmed) || trimmed.contains(QStringLiteral("\u2026[omitted "))
        || AiTextFind::contains(trimmed, QLatin1String("...[omitted "));
}

QString AiChatHistorySlimHelper::compactFileDiffPayload(const QString &body, const QString &path)
{
    // The depth-limited decoder decides validity first, so a hostile body
    // never reaches the second parser, which keeps the key order.
    if (!AiCursorToolPayloadHelper::decodeJsonMapFromMarkdownFence(body))
        return emptyPayload();
    QString unescaped = body.trimmed();
    // Backticks are restored before parsing and escaped again after the dump; without the second
    // step, three backticks inside a diff would close the surrounding fence early.
    unescaped.replace(AiCursorToolPayloadHelper::fenceTicksEscape(), QStringLiteral("```"));
    // With exceptions turned off, a failed parse gives a discarded value, which the object test
    // below turns into the empty payload.
    OrderedJson payload = OrderedJson::parse(unescaped.toStdString(), nullptr, false);
    if (!payload.is_object())
        return emptyPayload();
    payload.erase("oldContent");
    payload.erase("newContent");
    if (payload.contains("diffString")) {
        const QString diff = jsonTextOf(payload["diffString"]);
        if (diff.isEmpty() || isOmittedPlaceholder(diff))
            payload.erase("diffString");
        else
            payload["diffString"] = safeLeft(diff, kDiffStringLimit).toStdString();
    }
    OrderedJson preview = OrderedJson::array();
    if (payload.contains("previewLines") && payload["previewLines"].is_array()) {
        for (const auto &entry : payload["previewLines"]) {
            // Counts kept entries only, so skipped placeholders do not use up any of the 64
            // places.
            if (preview.size() >= static_cast<size_t>(kPreviewLineLimit))
                break;
            if (!entry.is_object())
                continue;
            // An entry without "text" reads as empty, which is no placeholder, so it is kept.
            const QString lineText = entry.contains("text") ? jsonTextOf(entry["text"]) : QString();
            if (!isOmittedPlaceholder(lineText))
                preview.push_back(entry);
        }
    }
    // Set even when the payload had no such key, so the result always holds an array here,
    // possibly empty.
    payload["previewLines"] = std::move(preview);
    payload["isStreaming"] = false;
    payload["path"] = path.toStdString();
    // Dumped on one line; the replace handler substitutes invalid UTF-8 where the default one
    // would throw.
    QString compact = QString::fromStdString(payload.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
    compact.replace(QStringLiteral("```"), AiCursorToolPayloadHelper::fenceTicksEscape());
    return compact;
}

// Gives the same result as slimForHistory from outside the class. It starts no thread itself: the
// work runs on whichever thread calls it.
QString slimForHistoryOnWorker(const QString &text)
{
    return AiChatHistorySlimHelper::slimForHistory(text);
}

} // namespace orvane
