// File-diff cards built from the agent's file-editing tool calls.

#include "app/ai/markup/ai_cursor_file_diff_helper.h"

#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/ai/markup/ai_cursor_edit_paths_helper.h"
#include "app/ai/markup/ai_cursor_tool_payload_helper.h"
#include "app/ai/model/text_diff_helper.h"
#include "app/platform/project_disk_sync_helper.h"

namespace orvane {
namespace {

// Text that history slimming has replaced with its placeholder counts as absent, just like an
// empty string, so a placeholder is never compared as if it were file content.
bool toolCallHasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() && !AiChatHistorySlimHelper::isOmittedPlaceholder(text);
}

// A missing key, a null value and a non-object map all come back as nullopt, so jsonValueText only
// ever sees a real value.
std::optional<QString> toolCallText(const Json &map, const char *key)
{
    if (!map.is_object() || !map.contains(key))
        return std::nullopt;
    const Json &value = map.at(key);
    if (value.is_null())
        return std::nullopt;
    return jsonValueText(value);
}

std::pair<qint64, qint64> toolCallLineCounts(const std::optional<Json> &outcome)
{
    if (!outcome)
        return {0, 0};
    // linesCreated is read only when linesAdded yields no integer; a reported linesAdded of 0
    // still wins.
    std::optional<qint64> added = jsonLenientInt(*outcome, "linesAdded");
    if (!added)
        added = jsonLenientInt(*outcome, "linesCreated");
    // A count that was not reported becomes 0, which activitiesFromToolCall takes as a gap it may
    // fill from its own comparison.
    return {added.value_or(0), jsonLenientInt(*outcome, "linesRemoved").value_or(0)};
}

// The recorded baseline for the path goes first; the call's oldText argument is used only when
// that baseline has no text.
std::optional<QString> toolCallOldContent(const AiToolPayloadMap &args, const AiFileContents &baselines,
                                          const QString &path)
{
    const auto baseline = AiCursorFileDiffHelper::lookupBaseline(path, baselines, {});
    if (toolCallHasText(baseline))
        return baseline;
    const auto oldText = args ? toolCallText(*args, "oldText") : std::nullopt;
    return toolCallHasText(oldText) ? oldText : std::nullopt;
}

std::optional<QString> toolCallNewContent(const AiToolPayloadMap &args, const std::optional<Json> &outcome)
{
    const auto written = outcome ? toolCallText(*outcome, "fileContentAfterWrite") : std::nullopt;
    if (toolCallHasText(written))
        return written;
    if (!args)
        return std::nullopt;
    // The first key present decides, even when its value is empty or a placeholder: with an empty
    // fileText and a filled content the answer is nullopt, not content.
    for (const char *key : {"fileText", "contents", "content", "newText"}) {
        if (!args->contains(key))
            continue;
        const auto text = toolCallText(*args, key);
        return toolCallHasText(text) ? text : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// Unwraps the two shapes a result comes in. A success status gives its value object, or the map
// itself when value is no object; without that status the map still counts if it carries one of
// the three edit fields.
std::optional<Json> AiCursorFileDiffHelper::readSuccessValue(const std::optional<Json> &result)
{
    const AiToolPayloadMap map = AiCursorToolPayloadHelper::asMap(result);
    if (!map)
        return std::nullopt;
    if (jsonText(*map, "status").toLower() == QLatin1String("success")) {
        const Json &value = jsonMember(*map, "value");
        return value.is_object() ? value : *map;
    }
    if (map->contains("diffString") || map->contains("fileContentAfterWrite") || map->contains("linesAdded"))
        return *map;
    return std::nullopt;
}

QList<AiFileDiffActivity> AiCursorFileDiffHelper::activitiesFromToolCall(const std::optional<Json> &args,
                                                                        const AiFileContents &baselines,
                                                                        const std::optional<Json> &result,
                                                                        const std::optional<QString> &toolName,
                                                                        const std::optional<QString> &status)
{
    QList<AiFileDiffActivity> cards;
    if (!AiCursorEditPathsHelper::isFileEditTool(toolName))
        return cards;
    const QStringList paths = AiCursorEditPathsHelper::pathsFromToolCall(args, result, toolName);
    if (paths.isEmpty())
        return cards;
    const QString lowered = status.value_or(QString()).trimmed().toLower();
    const bool running = lowered == QLatin1String("running") || lowered == QLatin1String("in_progress");
    const bool finished = AiCursorEditPathsHelper::shouldRecordToolStatus(status);
    const AiToolPayloadMap argsMap = AiCursorToolPayloadHelper::asMap(args);
    const std::optional<Json> outcome = readSuccessValue(result);
    for (const QString &path : paths) {
        if (!ProjectDiskSyncHelper::shouldIncludeInCloudSync(path))
            continue;
        const std::optional<QString> newText = toolCallNewContent(argsMap, outcome);
        const std::optional<QString> oldText = toolCallOldContent(argsMap, baselines, path);
        auto [additions, deletions] = toolCallLineCounts(outcome);
        std::optional<QString> diff = outcome ? toolCallText(*outcome, "diffString") : std::nullopt;
        // A blank or slimmed diff is dropped so that the preview stays empty and the text
        // comparison below gets its turn.
        if (diff && (diff->trimmed().isEmpty() || AiChatHistorySlimHelper::isOmittedPlaceholder(diff)))
            diff.reset();
        diff = capCursorDiffString(diff);
        QList<AiDiffLine> preview = linesFromUnifiedDiff(diff, 64);
        qint64 remaining = 0;
        qint64 hunks = 0;
        if (!preview.isEmpty()) {
            // The dereference relies on linesFromUnifiedDiff giving no lines for an absent diff.
            remaining = remainingChangedLinesInDiffString(*diff, preview.size());
            hunks = 1;
        }
        const bool hasOld = toolCallHasText(oldText);
        if (preview.isEmpty() && newText) {
            // With no old text, a comparison would paint the whole file as added. Reported counts
            // that contradict this are kept without a preview: 3 additions for a 40-line text, or
            // any deletion. With 40 additions for 40 lines, or no counts at all, the comparison
            // runs.
            const bool keepReported = !hasOld
                && (deletions != 0 || (additions != 0 && additions < lineCount(*newText)));
            if (!keepReported) {
                const TextDiffResult computed =
                    TextDiffHelper::compute(*newText, hasOld ? oldText : std::optional<QString>(QString()), 0, 6, true);
                preview = computed.lines;
                hunks = computed.hunkCount;
                remaining = computed.remainingLineCount;
                // Reported counts win and the comparison fills only those below 1: reported +3 -0
                // with computed +3 -1 ends as +3 -1.
                additions = additions < 1 ? computed.additions : additions;
                deletions = deletions < 1 ? computed.deletions : deletions;
            }
        }
        const bool isNew = isNewFileCard(additions, deletions, running, oldText);
        // A card with no text, lines or counts is dropped, unless the call is running or has
        // finished. A running call thus shows its card before any content arrives.
        if (!running && !finished && !newText && preview.isEmpty() && additions == 0 && deletions == 0)
            continue;
        AiFileDiffActivity card;
        card.pathHint = path;
        card.additions = additions;
        card.deletions = deletions;
        card.previewLines = preview;
        card.oldContent = hasOld ? oldText : std::nullopt;
        card.newContent = newText;
        card.isStreaming = running;
        card.isNewFile = isNew;
        card.remainingLineCount = remaining;
        card.hunkCount = hunks;
        card.diffString = diff;
        cards.append(ensureDiffCounts(card));
    }
    return cards;
}

} // namespace orvane
