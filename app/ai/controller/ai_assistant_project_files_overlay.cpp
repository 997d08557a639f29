/*
 * Applies text changes made on this side to the in-memory file list and to the overlay, a map from
 * path to text that is kept next to it. Editor writes and new files pass through one upsert that
 * replaces or appends the list entry and then drops the path's overlay entry. Agent text takes the
 * opposite way: it is put in the overlay alone and leaves the list as it was. The overlay also
 * supplies the baselines a turn's stream starts from, and a rename has to carry text over from
 * either place.
 */
#include "app/ai/controller/ai_assistant_project_files.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/markup/ai_protected_paths_helper.h"
#include "app/ai/markup/ai_response_helper.h"
#include "app/ai/model/ai_active_turn_session.h"
#include "app/core/clock.h"

namespace orvane {

// The file list keeps what the editor, the explorer and the agent's pulled
// edits made of a file; the overlay entry of the path is dropped so that the
// list's text is the one read.

void AiAssistantProjectFiles::updateFileContentLocal(const QString &content, const QString &path, bool invalidateContext,
                                                  bool notify)
{
    if (path.isEmpty())
        return;
    // Text equal to the overlay entry ends the call here: the entry stays, the list is not touched
    // and nobody is notified.
    const auto held = _fileContentOverlay.constFind(path);
    if (held != _fileContentOverlay.constEnd() && *held == content)
        return;
    _upsertInMemoryFile(content, path, invalidateContext);
    if (notify)
        m_core._notifyUi();
}

void AiAssistantProjectFiles::_upsertInMemoryFile(const QString &content, const QString &path, bool invalidateContext)
{
    AiAssistantToolsCore &tools = m_toolsCore;
    // The context window is dropped on every upsert; invalidateContext decides only about the
    // wider invalidation at the end.
    tools._contextCaches.contextWindow.reset();
    tools._contextCaches.contextWindowKey = 0;
    const std::optional<FileModel> existing = _findFileByPath(path);
    FileModel model;
    // A known path keeps its uid and language, so an update stays the same document; a new path
    // derives both from the path itself.
    model.uid = existing ? existing->uid : AiResponseHelper::fileDocIdFromPath(path);
    model.projectId = m_environment.openProjectId().value_or(QString());
    model.path = path;
    model.content = content;
    model.language = existing ? existing->language : AiResponseHelper::_languageFromPath(path);
    model.updatedAt = Clock::instance().now();
    const qsizetype at = [this, &path] {
        for (qsizetype i = 0; i < _files.size(); ++i) {
            if (_files.at(i).path == path)
                return i;
        }
        return qsizetype(-1);
    }();
    if (at >= 0) {
        _files[at] = model;
    } else {
        QList<FileModel> next = _files;
        next.append(model);
        _files = next;
    }
    _fileContentOverlay.remove(path);
    if (invalidateContext)
        tools._invalidateContextCaches();
}

void AiAssistantProjectFiles::registerNewFileLocal(const QString &content, const QString &path)
{
    if (path.isEmpty())
        return;
    _upsertInMemoryFile(content, path);
    m_core._notifyUi();
}

void AiAssistantProjectFiles::_resetStreamBaselinesForTurn(const TurnScope &scope)
{
    // Works on a copy, so taking out the protected paths leaves the overlay itself complete.
    QMap<QString, QString> baselines = _fileContentOverlay;
    baselines.removeIf([](const auto &entry) { return AiProtectedPathsHelper::isProtectedFromAi(entry.key()); });
    m_core._turn(scope).resetStreamBaselines(std::move(baselines));
}

void AiAssistantProjectFiles::renameFileLocal(const QString &newPath, const QString &previousPath)
{
    if (newPath.isEmpty() || previousPath.isEmpty() || newPath == previousPath)
        return;
    // Read before the overlay entry is removed, so text held only there survives the move.
    const QString text = contentForPath(previousPath);
    _fileContentOverlay.remove(previousPath);
    bool moved = false;
    for (FileModel &file : _files) {
        if (file.path != previousPath)
            continue;
        file.path = newPath;
        file.content = text;
        file.language = AiResponseHelper::_languageFromPath(newPath);
        file.updatedAt = Clock::instance().now();
        moved = true;
        // Only the first entry with the old path is moved, and it keeps its uid.
        break;
    }
    // A file known only through the overlay would lose its text with the
    // entry dropped above.
    if (!moved && !text.isEmpty())
        _upsertInMemoryFile(text, newPath, false);
    // Runs for both branches, which is why the upsert above is told not to invalidate.
    m_toolsCore._invalidateContextCaches();
    m_core._notifyUi();
}

bool AiAssistantProjectFiles::holdAgentText(const QString &path, const QString &content)
{
    // The result tells whether the overlay changed: holding the same text twice gives true, then
    // false. Nothing is notified or invalidated here.
    const auto held = _fileContentOverlay.constFind(path);
    if (held != _fileContentOverlay.constEnd() && *held == content)
        return false;
    _fileContentOverlay.insert(path, content);
    return true;
}

void AiAssistantProjectFiles::restoreParkedFiles(const QList<FileModel> &files, const QMap<QString, QString> &overlay)
{
    // Both are replaced together and not merged, so list and overlay come from the same parked
    // state.
    _files = files;
    _fileContentOverlay = overlay;
}

} // namespace orvane
