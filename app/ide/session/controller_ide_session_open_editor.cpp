/*
 * Opens a file together with the best text known for it, as a plain tab or as a diff review, and
 * opens chat diagrams as virtual files. Text and baseline are gathered from the cloud cache, the
 * assistant, the last file activity and the stored clean text. They are put in place before
 * openFile or openDiffReview runs, because those notify listeners who read them.
 */
#include "app/ide/session/controller_ide_session.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/ide/session/ide_editor_open_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

namespace orvane {
namespace {

const QString kIdeOpenEditorDiagramPrefix = QStringLiteral("__orvane_chat_mermaid__/");

} // namespace

void ControllerIdeSession::openEditorFile(const QString &path)
{
    const QString key = normalizePath(resolveEditorRelativePath(path));
    // A path that leaves the project takes the plain road, which refuses
    // it with the missing-file notice; nothing is seeded or reviewed for it.
    if (key.isEmpty() || !admitsProjectPath(path, key)) {
        openFile(path);
        return;
    }
    std::optional<AiFileDiffActivity> activity;
    QString assistantContent;
    // Both lookups are optional help. If one throws, the error is logged and the file opens with
    // whatever was gathered so far.
    try {
        if (m_fileDiffActivityLookup)
            activity = m_fileDiffActivityLookup(key);
        if (m_assistant)
            assistantContent = m_assistant().contentForPath(key);
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession.openEditorFile: ") + errorText(std::current_exception()));
    }
    const QString relative = CloudWorkspaceHelper::toProjectRelativePath(key);
    const std::optional<QString> cached =
        relative.isEmpty() ? std::nullopt : CloudWorkspaceFileCache::content(relative);
    const QString text = IdeEditorOpenHelper::preferredOpenText(cached, assistantContent, activity);

    // The baseline is the old side of the diff. A stored one wins, then the old content of the
    // activity, then the clean text. For a new file the clean text is skipped, so the baseline
    // stays empty and the whole file counts as added.
    QString baseline;
    if (const std::optional<QString> stored = aiDiffBaselineForPath(key)) {
        baseline = *stored;
    } else if (activity && activity->oldContent) {
        baseline = *activity->oldContent;
    } else {
        const std::optional<QString> clean = syncedCleanContentForPath(key);
        if (clean && !(activity && activity->isNewFile))
            baseline = *clean;
    }
    // A seed is shown before the user's unsaved edit: seeding the saved text
    // over an edit would show the file as saved while the tab says unsaved,
    // and the next key would save that text over the edit.
    if (!text.isEmpty() && !isPathDirty(key) && !editedContentForPath(key))
        seedOpenFileContent(text, key);
    if (IdeEditorOpenHelper::shouldOpenDiffReview(activity, text, baseline)) {
        // Baseline and display pair are stored first, since openDiffReview opens the tab and
        // notifies.
        setAiDiffBaseline(key, baseline);
        setAiDiffReviewDisplayPair(IdeEditorOpenHelper::reviewChangeCount(activity, text), text, baseline, key);
        openDiffReview(key);
        return;
    }
    openFile(key);
}

void ControllerIdeSession::openChatMermaidPreview(const QString &source)
{
    const QString trimmed = source.trimmed();
    if (trimmed.isEmpty())
        return;
    // The same diagram, compared without outer whitespace, returns to its existing path instead of
    // getting a second tab.
    for (const auto &[path, stored] : std::as_const(m_chatMermaidSources)) {
        if (stored.trimmed() == trimmed) {
            openFile(path);
            return;
        }
    }
    // The counter only grows here, so a path is not handed out again after its source was
    // forgotten. At counter 3 the next file is "diagram-4.mmd".
    ++m_chatMermaidCounter;
    const QString path = kIdeOpenEditorDiagramPrefix + QStringLiteral("diagram-%1.mmd").arg(m_chatMermaidCounter);
    m_chatMermaidSources.append({path, trimmed});
    openFile(path);
}

std::optional<QString> ControllerIdeSession::chatMermaidPreviewSourceForPath(const QString &path) const
{
    const QString key = normalizePath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    for (const auto &[stored, source] : m_chatMermaidSources) {
        if (stored == key)
            return source;
    }
    return std::nullopt;
}

void ControllerIdeSession::forgetChatMermaidSource(const QString &key)
{
    m_chatMermaidSources.removeIf([&key](const std::pair<QString, QString> &entry) { return entry.first == key; });
}

} // namespace orvane
