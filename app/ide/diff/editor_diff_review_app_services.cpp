/*
 * Connects the diff review to the running program. Questions about AI content go to the assistant,
 * file reads, writes and deletions to the workspace helper, and the history refresh to the git
 * controller if there is one. The discard question is built as a modal dialog whose buttons pop a
 * bool from its route, and the awaiting coroutine turns that result into yes or no.
 */
#include "app/ide/diff/editor_diff_review_app_services.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/log.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_git.h"
#include "app/project/project_disk_read_cache.h"
#include "app/project/project_workspace_helper.h"
#include "app/ui/dark_theme.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/theme_helper.h"

#include <QLabel>

namespace orvane {

namespace {

// Outside the coroutine, so that no closure type lives in its frame.
DialogBuilder editorDiffReviewDiscardBuilder(const QStringList &paths)
{
    // The list is captured by value, because the builder may be called after the caller's own list
    // has gone.
    return [paths](OrvaneModalRoute *route) -> QWidget * {
        // The click handlers hold the route weakly, so a click after it has been destroyed does
        // nothing.
        QPointer<OrvaneModalRoute> target(route);
        auto *text = new QLabel;
        text->setObjectName(QStringLiteral("discardManualEditsText"));
        // By default a QLabel guesses whether its text is markup; this makes it show the
        // characters as they are.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setText(EditorDiffReviewAppServices::discardMessage(paths));
        auto *cancel = new OrvaneButton(QStringLiteral("Cancel"), ThemeHelper::instance().darkTheme().outlinedButton);
        cancel->setObjectName(QStringLiteral("discardManualEditsCancel"));
        QObject::connect(cancel, &QAbstractButton::clicked, cancel, [target] {
            if (target)
                target->pop(QVariant(false));
        });
        auto *reject =
            new OrvaneButton(QStringLiteral("Reject changes"), ThemeHelper::instance().darkTheme().filledButton);
        reject->setObjectName(QStringLiteral("discardManualEditsReject"));
        // The button is also the context object, so the connection ends with it. Only this handler
        // pops true.
        QObject::connect(reject, &QAbstractButton::clicked, reject, [target] {
            if (target)
                target->pop(QVariant(true));
        });
        OrvaneDialogShellOptions shell;
        shell.title = QStringLiteral("Discard manual edits?");
        // The message itself names no file, so the paths are listed here, for example "a.cpp,
        // b.cpp".
        shell.subtitle = paths.join(QStringLiteral(", "));
        shell.icon = QStringLiteral("warning");
        shell.maxWidth = 420;
        shell.showCloseButton = true;
        shell.content = text;
        shell.actions = QList<QWidget *>{cancel, reject};
        auto *dialog = new OrvaneDialogShell(shell);
        dialog->setObjectName(QStringLiteral("discardManualEditsDialog"));
        return dialog;
    };
}

} // namespace

EditorDiffReviewAppServices::EditorDiffReviewAppServices(ControllerAiAssistant &assistant, ControllerProject &project,
                                                         ControllerProjectGit *git, QWidget *dialogContext)
    : m_assistant(assistant), m_project(project), m_git(git), m_dialogContext(dialogContext)
{
}

QString EditorDiffReviewAppServices::discardMessage(const QStringList &paths)
{
    // An empty list also gets the wording for a single file.
    if (paths.size() <= 1)
        return QStringLiteral("You edited this file after the AI changes. Rejecting restores the pre-AI version and "
                              "discards your edits too.");
    return QStringLiteral("You edited these files after the AI changes. Rejecting restores the pre-AI versions and "
                          "discards your edits too.");
}

QString EditorDiffReviewAppServices::assistantContentForPath(const QString &path) const
{
    return m_assistant.contentForPath(path);
}

bool EditorDiffReviewAppServices::assistantIsStreaming() const
{
    return m_assistant.isStreaming();
}

bool EditorDiffReviewAppServices::aiCreatedFile(const QString &path) const
{
    const std::optional<AiFileDiffActivity> activity = m_assistant.fileDiffActivityForWorkspacePath(path);
    // A path without a recorded activity gives false, so a file counts as created by the AI only
    // when an activity says so.
    return activity && activity->isNewFile;
}

void EditorDiffReviewAppServices::updateFileContentLocal(const QString &content, const QString &path)
{
    m_assistant.updateFileContentLocal(content, path);
}

ChangeNotifier *EditorDiffReviewAppServices::assistantChanges() const
{
    return &m_assistant;
}

bool EditorDiffReviewAppServices::projectIsOpen() const
{
    return m_project.currentProject().has_value();
}

std::optional<QString> EditorDiffReviewAppServices::readFileSync(const QString &root, const QString &path) const
{
    return ProjectWorkspaceHelper::readFileSync(root, path);
}

// The arguments are taken by value because a coroutine can outlive the expressions that its caller
// passed; reference parameters could dangle after a suspension. The same holds for deleteFile().
QCoro::Task<bool> EditorDiffReviewAppServices::writeFile(QString root, QString path, QString content)
{
    // The earlier text may be empty of lines but never of meaning: the
    // file is created when missing and may be overwritten with it.
    co_return co_await ProjectWorkspaceHelper::writeTextFileUnlessDestructive(std::move(content), std::move(root),
                                                                              std::move(path), true, true);
}

QCoro::Task<bool> EditorDiffReviewAppServices::deleteFile(QString root, QString path)
{
    co_return co_await ProjectWorkspaceHelper::deletePath(std::move(root), std::move(path));
}

void EditorDiffReviewAppServices::invalidateDiskListing(const std::optional<QString> &root)
{
    ProjectDiskReadCache::invalidate(root);
}

QCoro::Task<void> EditorDiffReviewAppServices::refreshVersionHistory()
{
    QPointer<ControllerProjectGit> git = m_git;
    // The git controller is optional and held weakly; without it the refresh ends at once and
    // counts as done.
    if (!git)
        co_return;
    try {
        auto refreshing = git->refresh();
        co_await std::move(refreshing);
    } catch (const std::exception &error) {
        // A failed refresh is logged and goes no further, so the awaiting caller continues as
        // after a success and cannot tell the two apart.
        log(QStringLiteral("EditorDiffReviewAppServices.refreshVersionHistory: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<bool> EditorDiffReviewAppServices::confirmDiscardManualEdits(QStringList paths)
{
    // The work is in a static method, so the same question can be asked over another widget
    // without a services object.
    co_return co_await askDiscardManualEdits(m_dialogContext, std::move(paths));
}

QCoro::Task<bool> EditorDiffReviewAppServices::askDiscardManualEdits(QWidget *context, QStringList paths)
{
    AppDialogOptions options;
    options.routeSettings = QStringLiteral("discard-manual-edits");
    auto asking = showAppDialog(context, editorDiffReviewDiscardBuilder(paths), options);
    const std::optional<QVariant> answer = co_await std::move(asking);
    // No answer at all means no. The type is checked because QVariant converts other values as
    // well: the string "true" would pass toBool() alone.
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

} // namespace orvane
