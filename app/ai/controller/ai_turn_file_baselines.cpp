/*
 * Works out the text a file had before a reply changed it, so that a diff can be drawn against it.
 * Paths are picked out of the reply's text and looked up in what the turn recorded, the preceding
 * user message, the IDE's snapshot and the committed version; the order differs between the live
 * turn and a stored reply. One file may be spelled in several ways, so texts are stored under
 * aliases and matched by file name where that is unambiguous. An empty text means that nothing is
 * known. Maps meant for display or saving lose their protected paths as the last step.
 */
#include "app/ai/controller/ai_turn_file_baselines.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/markup/ai_protected_paths_helper.h"
#include "app/ai/model/diff_baseline_helper.h"
#include "app/platform/project_disk_sync_helper.h"

#include <QRegularExpression>

namespace orvane {
namespace {

// Slashes only, one leading slash dropped: how the agent's paths and the
// project's paths are compared.
QString normalizedBaselinePath(const QString &path)
{
    QString out = ProjectDiskSyncHelper::normalizePath(path);
    if (out.startsWith(QLatin1Char('/')))
        out.remove(0, 1);
    return out;
}

// "lib/a.dart" gives "a.dart", and a name without a slash gives itself. A path that ends in a
// slash gives an empty name, which the lookups treat as no match.
QString baselineFileName(const QString &normalized) { return normalized.section(QLatin1Char('/'), -1); }

bool baselineNamesFile(const QString &candidate, const QString &normalized, const QString &name)
{
    // The slash in front of the name keeps "domain.dart" from matching "main.dart", while
    // "lib/main.dart" does match.
    return candidate == normalized || candidate == name || candidate.endsWith(QLatin1Char('/') + name);
}

// The map as it is when nothing in it is protected: callers of the display
// map rely on getting the cached object itself back.
QMap<QString, QString> withoutProtectedPaths(const QMap<QString, QString> &map)
{
    // The original is walked while the copy loses entries, because removing from the map being
    // walked would invalidate the iterator. Qt's implicit sharing keeps both on the same data
    // until the first removal.
    QMap<QString, QString> kept = map;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (AiProtectedPathsHelper::isProtectedFromAi(it.key()))
            kept.remove(it.key());
    }
    return kept;
}

std::optional<QString> nonEmptyBaseline(const std::optional<QString> &text)
{
    // Turning an empty text into none lets callers move on to their next source with a plain test.
    return text && !text->isEmpty() ? text : std::nullopt;
}

// Group 1 of every match, trimmed, skipping blanks and repeats.
void collectReplyPaths(const QRegularExpression &pattern, const QString &text, QStringList &paths)
{
    // Appends to the list it is given, so several patterns can share one list and a path found by
    // two of them is kept once, where it was first seen.
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QString path = matches.next().captured(1).trimmed();
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
}

qint64 appliedPathsSignature(const QSet<QString> &paths)
{
    // A set has no order of its own: the combination must not depend on it.
    return qint64(qHashRangeCommutative(paths.cbegin(), paths.cend()));
}

} // namespace

// Keeps references only: all four objects must outlive this one.
AiTurnFileBaselines::AiTurnFileBaselines(AiAssistantCore &core, const AiAssistantProjectFiles &files,
                                         AiAssistantTranscript &transcript, const AiAssistantEnvironment &environment)
    : m_core(core), m_files(files), m_transcript(transcript), m_environment(environment)
{
}

// ---- Turn state ----------------------------------------------------------------------------

void AiTurnFileBaselines::rememberStreamBaseline(const TurnScope &scope, const QString &path,
                                                      const QString &text)
{
    // An empty text means that nothing is known, and recording it would add no baseline.
    if (text.isEmpty())
        return;
    QMap<QString, QString> aliases;
    aliasBaseline(aliases, path, text);
    m_core._turn(scope).storeStreamBaselines(aliases);
}

void AiTurnFileBaselines::aliasBaseline(QMap<QString, QString> &map, const QString &path,
                                             const QString &text) const
{
    if (path.isEmpty())
        return;
    // Stores one text under up to three spellings. If the project's only "a.dart" is "lib/a.dart",
    // a text for "/a.dart" goes under "/a.dart", "a.dart" and "lib/a.dart". Existing entries are
    // replaced, so a caller that must keep a better text has to test for it first.
    map.insert(path, text);
    const QString normalized = normalizedBaselinePath(path);
    if (normalized.isEmpty())
        return;
    map.insert(normalized, text);
    if (const std::optional<QString> catalog = catalogPathForBaseline(normalized))
        map.insert(*catalog, text);
}

// ---- Matching paths ------------------------------------------------------------------------

std::optional<QString> AiTurnFileBaselines::baselineLookup(const QMap<QString, QString> &map,
                                                                const QString &path)
{
    if (map.isEmpty())
        return std::nullopt;
    // An exact key wins even when its value is empty, so a result can be present and still say
    // nothing; callers have to test for emptiness themselves.
    if (const auto exact = map.constFind(path); exact != map.cend())
        return *exact;
    const QString normalized = normalizedBaselinePath(path);
    if (const auto slashed = map.constFind(normalized); slashed != map.cend())
        return *slashed;
    const QString name = baselineFileName(normalized);
    if (name.isEmpty())
        return std::nullopt;
    // Last resort: only the file name counts. The keys "/lib/a.dart" and "lib/a.dart" normalize to
    // one file, and the later value is taken. With "lib/a.dart" and "src/a.dart" in the map, a
    // request for "a.dart" gives none, since either could be meant.
    std::optional<std::pair<QString, QString>> found;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString own = normalizedBaselinePath(it.key());
        if (own != name && !own.endsWith(QLatin1Char('/') + name))
            continue;
        if (found && found->first != own)
            return std::nullopt;
        found = std::pair<QString, QString>(own, it.value());
    }
    return found ? std::optional<QString>(found->second) : std::nullopt;
}

std::optional<QString> AiTurnFileBaselines::catalogPathForBaseline(const QString &path) const
{
    const QString normalized = normalizedBaselinePath(path);
    const QString name = baselineFileName(normalized);
    if (name.isEmpty())
        return std::nullopt;
    std::optional<QString> found;
    // An exact match does not beat a second one by file name: which of the
    // two the agent meant is unknown.
    const auto consider = [&](const QString &candidatePath) {
        // Returning false ends the whole search with no result, and happens only when a second,
        // different path matches. A path that does not match returns true, so the search goes on.
        const QString candidate = normalizedBaselinePath(candidatePath);
        if (!baselineNamesFile(candidate, normalized, name))
            return true;
        if (found && *found != candidate)
            return false;
        found = candidate;
        return true;
    };
    const AiAssistantProjectFiles &files = m_files;
    for (const FileModel &file : files.files()) {
        if (!consider(file.path))
            return std::nullopt;
    }
    // Finds paths that the file list does not hold. A file present in both counts once, because
    // the normalized paths are equal; a different file of the same name makes the answer none.
    const QMap<QString, QString> &overlay = files.fileContentOverlay();
    for (auto it = overlay.cbegin(); it != overlay.cend(); ++it) {
        if (!consider(it.key()))
            return std::nullopt;
    }
    return found;
}

QString AiTurnFileBaselines::sessionContentForBaseline(const QString &path) const
{
    const QString normalized = normalizedBaselinePath(path);
    // Tries the normalized spelling, then the path as given, then the project's own spelling. An
    // empty result counts as not found, so an empty file and an unknown one look alike to callers.
    QString text = m_files.contentForPath(normalized);
    if (!text.isEmpty())
        return text;
    text = m_files.contentForPath(path);
    if (!text.isEmpty())
        return text;
    const std::optional<QString> catalog = catalogPathForBaseline(path);
    return catalog ? m_files.contentForPath(*catalog) : QString();
}

QStringList AiTurnFileBaselines::pathsInStreamResponse(const QString &text)
{
    // Group 1 has to be the path in each of these patterns, as collectReplyPaths reads no other
    // group.
    static const QRegularExpression writes(QStringLiteral(R"re(```orvane-(?:write|str-replace|file)\s+path="([^"]+)")re"),
                                           QRegularExpression::MultilineOption);
    // Catches ordinary code fences that name a file: "```dart lib/main.dart" gives
    // "lib/main.dart". "```python tools/run.py" gives nothing, since neither its folder nor its
    // ending is listed.
    static const QRegularExpression fences(
        QStringLiteral(
            R"re(```(?:\w+)?\s+((?:lib|assets|functions|src|public)/[^\s\n]+|index\.html|[^\s\n]+\.(?:html?|css|js|mjs)))re"),
        QRegularExpression::MultilineOption);
    QStringList paths;
    collectReplyPaths(writes, text, paths);
    collectReplyPaths(fences, text, paths);
    return paths;
}

QStringList AiTurnFileBaselines::pathsReferencedInMessage(const QString &text)
{
    static const QRegularExpression references(
        QStringLiteral(R"re((?:^|\n)\s*(?:explore|read|checked):\s*(\S+))re"),
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QStringList paths = pathsInStreamResponse(text);
    collectReplyPaths(references, text, paths);
    return paths;
}

// ---- The live turn -------------------------------------------------------------------------

QMap<QString, QString> AiTurnFileBaselines::lightweightStreamBaselinesForParse(const TurnScope &scope,
                                                                                    const QString &text)
{
    const TurnSession &turn = m_core._turn(scope);
    const QMap<QString, QString> &recorded = turn.streamBaselines();
    // While the reply streams, the map only says whether a before text exists, with a placeholder
    // in its stead. That spares the IDE snapshot and the read of the committed version.
    QMap<QString, QString> markers;
    for (const QString &path : pathsInStreamResponse(text)) {
        const QString slashed = normalizedBaselinePath(path);
        // value() returns an empty string for a missing key, so absent and empty entries both fall
        // through to the next test.
        const bool known = !recorded.value(path).isEmpty() || !recorded.value(slashed).isEmpty()
                           || nonEmptyBaseline(baselineLookup(recorded, path));
        // Stays empty for a file the turn has applied without recording a text: the session holds
        // the new content by then and cannot prove that there was an old one.
        QString marker;
        if (known) {
            marker = DiffBaselineHelper::placeholder();
        } else if (!turn.record().streamAppliedFilePaths.contains(path)
                   && !turn.record().streamAppliedFilePaths.contains(slashed)) {
            // Untouched by the turn: what the session holds now is the before text.
            if (!sessionContentForBaseline(slashed).isEmpty())
                marker = DiffBaselineHelper::placeholder();
        }
        // An empty marker is stored as well, so the path is present in the map even when nothing
        // is known of it.
        aliasBaseline(markers, path, marker);
    }
    return withoutProtectedPaths(markers);
}

QMap<QString, QString> AiTurnFileBaselines::streamBaselinesForDisplay(const TurnScope &scope)
{
    TurnSession &turn = m_core._turn(scope);
    // Ties the kept map to the set of applied files: applying another one changes the signature,
    // and the map has to be worked out again.
    const qint64 signature = appliedPathsSignature(turn.record().streamAppliedFilePaths);
    if (std::optional<QMap<QString, QString>> kept = turn.streamBaselinesForDisplay(signature))
        return *kept;

    // Has to run before the next line reads currentStreamText, which is where the paths are taken
    // from.
    m_core._turn(scope).materializeWholeStreamingLegText();
    const QString text = turn.record().currentStreamText;
    QMap<QString, QString> map;
    if (turn.record().isStreaming) {
        map = lightweightStreamBaselinesForParse(scope, text);
    } else if (text.isEmpty()) {
        // Without text there are no paths to look for, so the recorded texts serve as they are.
        map = turn.streamBaselines();
    } else {
        const AiIdePort &ide = m_environment.ide();
        const QMap<QString, QString> ideBaselines = ide.aiDiffBaselinesSnapshot();
        const std::optional<QString> root = ide.projectRoot();
        const QMap<QString, QString> pending = userBaselinesForPendingTurn(scope);
        map = turn.streamBaselines();
        for (const QMap<QString, QString> *source : {&ideBaselines, &pending}) {
            for (auto it = source->cbegin(); it != source->cend(); ++it) {
                // Fills gaps only, which ranks the sources: recorded texts, then the IDE's, then
                // the user message's. If the recorded value is "" and the IDE has "x", the result
                // is "x", and the user message's value is not used.
                if (map.value(it.key()).isEmpty())
                    map.insert(it.key(), it.value());
            }
        }
        for (const QString &path : pathsInStreamResponse(text)) {
            std::optional<QString> current = baselineLookup(map, path);
            // The recorded map holds fewer files than the merged one, so a file name that is
            // ambiguous in the merged map may still be unique here.
            if (!current)
                current = baselineLookup(turn.streamBaselines(), path);
            if (current && !current->isEmpty()) {
                // The text may have been found under another spelling; recording it under this one
                // and its aliases makes later lookups direct.
                rememberStreamBaseline(scope, path, *current);
                continue;
            }
            const std::optional<QString> catalog = catalogPathForBaseline(path);
            // The turn may have noted the file under the reply's spelling or the project's, so
            // both are tested. Missing one would take text that is already edited for the before
            // text.
            const bool applied = turn.record().streamAppliedFilePaths.contains(path)
                || (catalog && turn.record().streamAppliedFilePaths.contains(*catalog));
            QString value;
            if (!applied) {
                // The file is still untouched, so the content the session holds is valid as a
                // before text and is passed along.
                const QString before = current ? *current : baselineLookup(ideBaselines, path).value_or(QString());
                value = DiffBaselineHelper::resolveBeforeEdit(before, root, catalog.value_or(path),
                                                              sessionContentForBaseline(path));
            } else {
                // The local copy already holds the new text: only a recorded
                // before text or the committed one will do.
                value = current ? *current
                                : baselineLookup(ideBaselines, path)
                                      .value_or(baselineLookup(pending, path).value_or(QString()));
                // The committed version is the last source for an applied file. Without a project
                // root it cannot be asked for, and the value stays empty.
                if (value.isEmpty() && root) {
                    if (const auto head =
                            nonEmptyBaseline(GitDiffBaselineHelper::instance().headContent(root, catalog.value_or(path))))
                        value = *head;
                }
            }
            map.insert(path, value);
            // An empty value stays in the map above but is not recorded with the turn, so a later
            // call can still find a real text.
            rememberStreamBaseline(scope, path, value);
        }
    }
    // Protected paths are dropped before the map is kept, so the early return at the top needs no
    // filter of its own.
    return turn.keepStreamBaselinesForDisplay(withoutProtectedPaths(map), signature);
}

// ---- User messages -------------------------------------------------------------------------

QMap<QString, QString> AiTurnFileBaselines::userBaselinesForPendingTurn(const TurnScope &scope) const
{
    const std::optional<QString> &id = m_core._turn(scope).record().pendingTurnUserMessageId;
    if (!id || id->isEmpty())
        return {};
    // A pending message that is no longer in the transcript gives an empty map, just as a turn
    // without one does.
    for (const MessageModel &message : m_transcript._messages) {
        if (message.uid == *id)
            return message.fileBaselines;
    }
    return {};
}

QMap<QString, QString> AiTurnFileBaselines::userBaselinesBeforeAssistant(const QString &messageId) const
{
    AiAssistantTranscript &transcript = m_transcript;
    const qsizetype index = transcript._indexOfMessageUid(messageId);
    const QList<MessageModel> &messages = transcript._messages;
    // Walks back from the reply to the nearest user message: from index 4 it looks at 3, 2, 1 and
    // 0. An index of 0 or less makes no pass and gives an empty map.
    for (qsizetype i = index - 1; i >= 0; --i) {
        if (messages.at(i).role == MessageRole::user)
            return messages.at(i).fileBaselines;
    }
    return {};
}

QMap<QString, QString> AiTurnFileBaselines::mergeTurnUserBaselines(const QString &messageId,
                                                                        const QMap<QString, QString> &baselines) const
{
    // The user message's texts are the base, and the given ones are laid over them. With "a" as
    // "old" in the message, and "a" and "b" both empty in the given map, the result keeps "old"
    // for "a" and gains an empty "b".
    QMap<QString, QString> merged = userBaselinesBeforeAssistant(messageId);
    if (merged.isEmpty())
        return baselines;
    if (baselines.isEmpty())
        return merged;
    for (auto it = baselines.cbegin(); it != baselines.cend(); ++it) {
        // An empty value says nothing is known: it never hides what the user
        // message recorded.
        if (!it.value().isEmpty() || !baselineLookup(merged, it.key()))
            merged.insert(it.key(), it.value());
    }
    return merged;
}

QMap<QString, QString> AiTurnFileBaselines::fileBaselinesForDisplayCache(const QString &messageId,
                                                                         const QMap<QString, QString> &baselines) const
{
    return withoutProtectedPaths(mergeTurnUserBaselines(messageId, baselines));
}

// ---- The sealed reply ----------------------------------------------------------------------

QMap<QString, QString> AiTurnFileBaselines::persistedFileBaselines(const TurnScope &scope) const
{
    return withoutProtectedPaths(m_core._turn(scope).streamBaselines());
}

void AiTurnFileBaselines::seedPersistedBaselinesFromStreamDisplay(const TurnScope &scope,
                                                                       QMap<QString, QString> &baselines) const
{
    const TurnSession &turn = m_core._turn(scope);
    // A marker counts as missing just like an empty text, so a real text can still take its place
    // before the reply is saved.
    const auto missing = [&baselines](const QString &path) {
        return !DiffBaselineHelper::isUsableBaselineText(baselineLookup(baselines, path));
    };
    // Cards go first and recorded texts second, both filling only what is missing; a usable text
    // taken from a card is therefore not replaced by a recorded one.
    if (turn.streamDisplay()) {
        for (const AiActivityItemPtr &item : turn.streamDisplay()->activities) {
            if (!item || !item->fileDiff())
                continue;
            const AiFileDiffActivity &card = *item->fileDiff();
            const QString old = card.oldContent.value_or(QString());
            if (!old.isEmpty() && missing(card.pathHint))
                aliasBaseline(baselines, card.pathHint, old);
        }
    }
    for (auto it = turn.streamBaselines().cbegin(); it != turn.streamBaselines().cend(); ++it) {
        if (!it.value().isEmpty() && missing(it.key()))
            aliasBaseline(baselines, it.key(), it.value());
    }
    baselines = withoutProtectedPaths(baselines);
}

// ---- Stored replies ------------------------------------------------------------------------

QMap<QString, QString> AiTurnFileBaselines::storedChatFileBaselines() const
{
    QMap<QString, QString> all;
    // Keys are compared as they are written, without aliases. For one path, the values "v1", "",
    // "v2" in message order end as "v2", while "v1" followed by "" stays "v1".
    for (const MessageModel &message : m_transcript._messages) {
        for (auto it = message.fileBaselines.cbegin(); it != message.fileBaselines.cend(); ++it) {
            // Later real texts win; empty values and markers only fill gaps.
            if (DiffBaselineHelper::isUsableBaselineText(it.value()) || !all.contains(it.key()))
                all.insert(it.key(), it.value());
        }
    }
    return withoutProtectedPaths(all);
}

QMap<QString, QString> AiTurnFileBaselines::fileBaselinesForResponse(const QString &messageId, const QString &text,
                                                                         const QMap<QString, QString> &stored) const
{
    QMap<QString, QString> map = mergeTurnUserBaselines(messageId, stored);
    const AiIdePort &ide = m_environment.ide();
    const QMap<QString, QString> ideBaselines = ide.aiDiffBaselinesSnapshot();
    const std::optional<QString> root = ide.projectRoot();
    // No scope is passed in for a stored reply, so the turn is asked for with the unbound one.
    const QMap<QString, QString> &streamed = m_core._turn(TurnScope::unbound()).streamBaselines();
    for (const QString &path : pathsInStreamResponse(text)) {
        // Sources are tried in turn: the merged message texts, the IDE's snapshot, the streamed
        // texts and the committed version. An empty hit counts as none, so it cannot block a later
        // source.
        std::optional<QString> value = nonEmptyBaseline(baselineLookup(map, path));
        if (!value)
            value = nonEmptyBaseline(baselineLookup(ideBaselines, path));
        if (!value)
            value = nonEmptyBaseline(baselineLookup(streamed, path));
        if (!value && root) {
            const std::optional<QString> catalog = catalogPathForBaseline(path);
            value = nonEmptyBaseline(GitDiffBaselineHelper::instance().headContent(root, catalog.value_or(path)));
        }
        // The path is entered even when no source had a text, so a lookup finds an empty value
        // instead of no entry.
        aliasBaseline(map, path, value.value_or(QString()));
    }
    return withoutProtectedPaths(map);
}

QMap<QString, QString> AiTurnFileBaselines::existingFilesForResponse(const QString &messageId, const QString &text,
                                                                         const QMap<QString, QString> &stored) const
{
    QMap<QString, QString> existing = fileBaselinesForResponse(messageId, text, stored);
    // Also covers files the reply only names as read. They may have no before text, so their
    // current content is used; a text found above is never replaced, and empty content is left
    // out.
    for (const QString &path : pathsReferencedInMessage(text)) {
        if (!existing.value(path).isEmpty())
            continue;
        const QString current = m_files.contentForPath(path);
        if (!current.isEmpty())
            existing.insert(path, current);
    }
    return withoutProtectedPaths(existing);
}

} // namespace orvane
