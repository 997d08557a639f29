/*
 * Keeps, for each chat, the project-relative paths its turns edited, and finds the diff card to
 * show for a path. Edits arrive through noteDiskEditDuringActiveTurn or straight in
 * _recordConversationEditedFile, which loads the stored list, appends the path and saves. Reads go
 * through editedFilePathsForChat, which cleans the list and writes back whatever the cleaning
 * changed. Memory and store are both keyed by chat id, and a chat's list has to be loaded from the
 * store before it is extended. The diff lookup is separate: it reads the current turn and the
 * transcript and leaves the lists alone.
 */
#include "app/ai/controller/ai_assistant_edited_files.h"

#include "app/ai/controller/ai_assistant_chat.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_project_files.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_turn_files.h"
#include "app/ai/controller/ai_turn_runner.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/sessions/ai_conversation_edited_files_store.h"
#include "app/core/errors.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/project/project_workspace_helper.h"
#include "app/workspace/ai_cursor_send_images_helper.h"

#include <QSet>

namespace orvane {
namespace {

AiConversationEditedFilesStore editedFilesStoreOf(const AiAssistantChat &chat)
{
    return AiConversationEditedFilesStore(chat.storage());
}

bool isLeakedEditedPath(const QString &path) { return !ProjectDiskSyncHelper::shouldIncludeInCloudSync(path); }

// The project-relative form of an edited path, or none when it is empty or
// a leaked internal path. The resolver anchors at source folders, so
// "build/web/main.dart.js" would pass as "web/main.dart.js": what the path
// named before resolving is judged as well.
std::optional<QString> keptEditedPath(const QString &path, const std::optional<QString> &root,
                                      const QStringList &known)
{
    const QString trimmed = path.trimmed();
    // A path the resolver cannot place is kept in its normalized form, so an edited file the
    // project listing does not know yet can still be recorded.
    const QString resolved = ProjectWorkspaceHelper::resolveProjectRelativePath(trimmed, root, known)
                                 .value_or(ProjectDiskSyncHelper::normalizePath(trimmed));
    if (resolved.isEmpty() || isLeakedEditedPath(resolved))
        return std::nullopt;
    QString named = ProjectDiskSyncHelper::normalizePath(trimmed);
    const QString rootPath = ProjectDiskSyncHelper::normalizePath(root.value_or(QString()).trimmed());
    // With root "/work/app", "/work/app/build/x.js" becomes "build/x.js". The slash in the
    // comparison keeps a sibling such as "/work/app2/x.js" from being cut, and the extra 1 drops
    // that slash from the result.
    if (!rootPath.isEmpty() && named.startsWith(rootPath + QLatin1Char('/')))
        named = named.mid(rootPath.size() + 1);
    while (named.startsWith(QLatin1Char('/')))
        named.remove(0, 1);
    if (ProjectDiskSyncHelper::shouldIgnorePath(named))
        return std::nullopt;
    return resolved;
}

// The richer of what was found so far and a new match.
void foldRicherDiff(std::optional<AiFileDiffActivity> &best, const std::optional<AiFileDiffActivity> &found)
{
    if (!found)
        return;
    // The first match is taken as it is; from then on the helper chooses between the best so far
    // and the new one.
    best = best ? AiCursorFileDiffHelper::preferRicher(*best, *found) : *found;
}

} // namespace

AiAssistantEditedFiles::AiAssistantEditedFiles(ControllerAiAssistant &controller, AiAssistantCore &core,
                                               const AiAssistantChat &chat, const AiAssistantTranscript &transcript,
                                               const AiAssistantProjectFiles &projectFiles,
                                               const AiAssistantEnvironment &environment)
    : m_controller(controller), m_core(core), m_chat(chat), m_transcript(transcript), m_projectFiles(projectFiles),
      m_environment(environment)
{
}

// ---- Reading and recording ---------------------------------------------------------------

QStringList AiAssistantEditedFiles::editedFilePathsForChat(const QString &chatId)
{
    if (chatId.isEmpty())
        return {};
    const bool fromMemory = _conversationEditedPaths.contains(chatId);
    // The store is read only while memory has no entry for the chat.
    const QStringList source =
        fromMemory ? _conversationEditedPaths.value(chatId) : editedFilesStoreOf(m_chat).load(chatId);
    const QStringList filtered = _filterLeakedEditedPaths(source);
    const QStringList deduped = _dedupeConversationEditedPaths(filtered);
    // An equal size means nothing was filtered out or merged, and equality with the filtered list
    // means no path was respelled. Only then is the store left unwritten. For example,
    // "lib/a.dart" listed twice gives size 1 against 2, so the shorter list is saved below.
    if (deduped.size() == source.size() && _samePathList(deduped, filtered)) {
        if (!fromMemory)
            _conversationEditedPaths.insert(chatId, deduped);
        return deduped;
    }
    _conversationEditedPaths.insert(chatId, deduped);
    editedFilesStoreOf(m_chat).save(chatId, deduped);
    return deduped;
}

void AiAssistantEditedFiles::_recordConversationEditedFile(const QString &chatId, const QString &path)
{
    const QString chat = chatId.trimmed();
    const std::optional<QString> root = m_core._composerProjectRoot();
    const QStringList known = m_projectFiles._projectFilePathsSync();
    const std::optional<QString> kept = keptEditedPath(path, root, known);
    if (chat.isEmpty() || !kept)
        return;
    const QString &resolved = *kept;
    // Must come before the list is read: appending to a chat not loaded yet would start from an
    // empty list, and the save below would overwrite the stored paths.
    _hydrateConversationEditedFiles(chat);

    const QStringList current = _conversationEditedPaths.value(chat);
    bool listed = false;
    // Entries are resolved again with the current root and file list, because one recorded earlier
    // may be spelled differently and still name the same file.
    for (const QString &entry : current) {
        const QString entryResolved = ProjectWorkspaceHelper::resolveProjectRelativePath(entry, root, known)
                                          .value_or(ProjectDiskSyncHelper::normalizePath(entry));
        if (entryResolved == resolved) {
            listed = true;
            break;
        }
    }
    if (!listed) {
        QStringList next = current;
        next.append(resolved);
        _conversationEditedPaths.insert(chat, next);
        editedFilesStoreOf(m_chat).save(chat, next);
    }
    // Runs for a path already listed too, since a second edit of the same file is still a local
    // edit.
    if (m_environment.openProjectId()) {
        try {
            m_environment.noteProjectLocalEdits();
        } catch (...) {
            // Version history being unreachable does not undo the edit.
        }
    }
    if (!listed)
        m_core._notifyUi();
    // A repeated edit also gets here, so the card of the running turn can follow it although the
    // list did not change.
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chat);
    if (session && session->record().isBusy())
        m_controller.turnRunner().units().files.ensureLiveFileDiffCardForPath(chat, resolved);
}

void AiAssistantEditedFiles::noteDiskEditDuringActiveTurn(const QString &path)
{
    const QString chatId = m_chat.selectedChatId().value_or(QString()).trimmed();
    if (chatId.isEmpty())
        return;
    const std::shared_ptr<TurnSession> session = m_core._turnOrNull(chatId);
    if (!session || !session->record().isBusy())
        return;
    // The values come in no fixed order; sorting gives the helper the same input for the same
    // sets.
    QStringList applied = session->record().streamAppliedFilePaths.values();
    applied.sort();
    QStringList staged = session->record().stagedAttachmentPaths.values();
    staged.sort();
    // An attachment that was staged for the turn but not applied by it does not count as an edit
    // when it reaches the disk.
    if (AiCursorSendImagesHelper::isUnappliedStagedAttachmentPath(applied, path, staged))
        return;
    _recordConversationEditedFile(chatId, path);
}

void AiAssistantEditedFiles::_hydrateConversationEditedFiles(const QString &chatId)
{
    // Tests for the key and not for a filled list, so a chat with no edits is loaded once and not
    // on each call.
    if (chatId.isEmpty() || _conversationEditedPaths.contains(chatId))
        return;
    // Only leaked paths are dropped here; duplicates stay until editedFilePathsForChat merges
    // them.
    _conversationEditedPaths.insert(chatId, _filterLeakedEditedPaths(editedFilesStoreOf(m_chat).load(chatId)));
}

QStringList AiAssistantEditedFiles::_filterLeakedEditedPaths(const QStringList &paths)
{
    QStringList kept;
    for (const QString &path : paths) {
        if (!isLeakedEditedPath(path))
            kept.append(path);
    }
    return kept;
}

QStringList AiAssistantEditedFiles::_dedupeConversationEditedPaths(const QStringList &paths) const
{
    // A list this short cannot hold a duplicate, so its path is returned unresolved.
    if (paths.size() <= 1)
        return paths;
    const std::optional<QString> root = m_core._composerProjectRoot();
    const QStringList known = m_projectFiles._projectFilePathsSync();
    QStringList result;
    QSet<QString> seen;
    for (const QString &path : paths) {
        // The first spelling of a file fixes its position, so the oldest-first order survives. A
        // path that resolves to nothing usable is dropped.
        const std::optional<QString> resolved = keptEditedPath(path, root, known);
        if (!resolved || seen.contains(*resolved))
            continue;
        seen.insert(*resolved);
        result.append(*resolved);
    }
    return result;
}

bool AiAssistantEditedFiles::_samePathList(const QStringList &a, const QStringList &b)
{
    return AiAssistantCore::_stringListsEqual(a, b);
}

void AiAssistantEditedFiles::_clearConversationEditedFiles(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    _conversationEditedPaths.remove(chatId);
    editedFilesStoreOf(m_chat).clear(chatId);
}

// ---- The diff card the IDE shows for a file -------------------------------------------------

std::optional<AiFileDiffActivity> AiAssistantEditedFiles::fileDiffActivityForWorkspacePath(const QString &path) const
{
    // Sources are tried in a fixed order: the live display, then the turn's diff cache, then the
    // transcript. The first source present decides alone, so a live display without a diff for
    // this path yields none and the older sources are not asked.
    const TurnSession &turn = m_core._turn(TurnScope::unbound());
    if (turn.streamDisplay())
        return AiCursorFileDiffHelper::fileDiffFromDisplayActivities(turn.streamDisplay()->activities, path);

    if (!turn.record().streamFileDiffCache.isEmpty()) {
        QString normalized = ProjectDiskSyncHelper::normalizePath(path);
        if (normalized.startsWith(QLatin1Char('/')))
            normalized.remove(0, 1);
        // Cache order is not insertion order: walk the keys sorted so that
        // ties between equally rich cards fall the same way every time.
        QStringList keys = turn.record().streamFileDiffCache.keys();
        keys.sort();
        std::optional<AiFileDiffActivity> best;
        for (const QString &key : keys) {
            const AiActivityItemList one{turn.record().streamFileDiffCache.value(key)};
            foldRicherDiff(best, AiCursorFileDiffHelper::fileDiffFromDisplayActivities(one, normalized));
        }
        return best;
    }

    // Only displays already parsed: opening a file must never start a parse.
    std::optional<AiFileDiffActivity> best;
    const QList<MessageModel> &messages = m_transcript._messages;
    // Goes from the newest message to the oldest without stopping at a match, because an older
    // message may hold the richer diff.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const MessageModel &message = messages.at(i);
        if (message.role != MessageRole::assistant || message.content.isEmpty())
            continue;
        const std::optional<ParsedAiChatDisplay> display =
            AiMessageDisplayCache::instance().peek(message.uid, message.content);
        if (display)
            foldRicherDiff(best, AiCursorFileDiffHelper::fileDiffFromDisplayActivities(display->activities, path));
    }
    return best;
}

} // namespace orvane
