/*
 * Shows the session's selected file in one code view and sends what is typed back to the session
 * as scheduled saves. Each change of the session leads to a sync, which builds a fresh controller
 * and view when the selected path differs and otherwise leaves the shown text alone, unless that
 * text is still awaited. Document versions tell edits from other notices of the controller.
 * Nothing is shown until the text core is up, and the view must go before the controller it was
 * built on.
 */
#include "app/ide/workbench/project_editor_code_zone.h"

#include "app/core/log.h"
#include "app/ide/editor/scrivet_code_configuration_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/project_workspace_helper.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/native/scrivet_bootstrap_helper.h"
#include "scrivet/view/scrivet.h"

#include <QFutureWatcher>
#include <QVBoxLayout>

namespace orvane {
namespace {

const QString kCodeZoneExternalPrefix = QStringLiteral("@external:");

} // namespace

ProjectEditorCodeZone::ProjectEditorCodeZone(ControllerIdeSession &session, CodeEditorThemeId theme,
                                             QWidget *parent, WriterFactory writers)
    : QWidget(parent), m_session(&session), m_theme(theme), m_writers(std::move(writers))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(m_session, &ControllerIdeSession::changed, this, [this] { sync(); });
    // With the core already up the file shows at once, and no watcher is needed.
    if (ScrivetBootstrapHelper::isInitialized()) {
        sync();
        return;
    }
    // The text core comes up once per process; the file shows after it.
    // A watcher the view owns, because a continuation whose view went
    // before the core came up would still run.
    auto *ready = new QFutureWatcher<bool>(this);
    connect(ready, &QFutureWatcherBase::finished, this, [this, ready] {
        ready->deleteLater();
        sync();
    });
    // Set after the connect above, so that a future which finishes at once is still heard.
    ready->setFuture(ScrivetBootstrapHelper::ensureInitialized());
}

// Members are destroyed before the QWidget base deletes its children. Without this call the view,
// a child widget, would outlive the controller it was configured with.
ProjectEditorCodeZone::~ProjectEditorCodeZone() { dropEditor(); }

// The order matters: first the view that uses the controller, then the listener, which calls back
// into this object, and last the controller. It can run with nothing shown, because deleting null
// does nothing and an id of -1 skips the removal.
void ProjectEditorCodeZone::dropEditor()
{
    delete m_editor;
    m_editor = nullptr;
    if (m_controller && m_listenerId >= 0)
        m_controller->removeListener(m_listenerId);
    m_listenerId = -1;
    m_controller.reset();
}

// The active file wins; without one the newest open request is taken, so a file shows as soon as
// it is asked for.
std::optional<QString> ProjectEditorCodeZone::selectedPath() const
{
    if (m_session->activeFilePath())
        return m_session->activeFilePath();
    if (!m_session->openRequests().isEmpty())
        return m_session->openRequests().back().path;
    return std::nullopt;
}

// Unsaved edits come first, so that reopening a file brings back what was typed and not an older
// copy. None means that the session holds no text for the path, which is different from an empty
// text.
std::optional<QString> ProjectEditorCodeZone::sessionText(const QString &path) const
{
    if (std::optional<QString> edited = m_session->editedContentForPath(path))
        return edited;
    if (std::optional<QString> seed = m_session->openFileContentSeedForPath(path))
        return seed;
    // A file the agent just wrote has its pulled text as the clean copy.
    return m_session->syncedCleanContentForPath(path);
}

void ProjectEditorCodeZone::sync()
{
    if (!ScrivetBootstrapHelper::isInitialized() || !m_session)
        return;
    const std::optional<QString> path = selectedPath();
    // With nothing selected the last file stays on show.
    if (!path)
        return;
    if (path != m_path) {
        showPath(*path);
        return;
    }
    // A cloud file's text arrives after its tab opened.
    if (!m_waitingForText)
        return;
    if (const std::optional<QString> text = sessionText(*path)) {
        m_waitingForText = false;
        m_controller->setText(*text);
        m_loadedVersion = m_controller->documentVersion();
    }
}

void ProjectEditorCodeZone::showPath(const QString &path)
{
    dropEditor();
    m_path = path;
    m_waitingForText = false;
    m_controller = std::make_unique<ScrivetController>();
    // "@external:/tmp/a.txt" opens "/tmp/a.txt", while "lib/a.txt" under the root "/work" opens
    // "/work/lib/a.txt". The path with its prefix stays the key for the session and for m_path;
    // the absolute one is for the controller and the view's configuration.
    const bool external = path.startsWith(kCodeZoneExternalPrefix);
    const QString root = m_session->projectRoot().value_or(QString());
    const QString absolute = external ? path.mid(kCodeZoneExternalPrefix.size()) : root + QLatin1Char('/') + path;
    if (const std::optional<QString> text = sessionText(path)) {
        m_controller->setText(*text);
        // Bound, the view keeps this text instead of reading the file over it.
        m_controller->bindOpenedFile(absolute);
    } else if (!external && CloudWorkspaceHelper::isVirtualRoot(root)) {
        // Nothing of a cloud project is on this disk: the session fetches it.
        m_waitingForText = true;
        m_controller->bindOpenedFile(absolute);
    } else {
        // A file that cannot be read must not break the session's change signal that led here: the
        // view comes up with an empty text and the reason goes to the log.
        try {
            m_controller->setOpenedFile(absolute);
        } catch (const std::exception &error) {
            m_controller->setText(QString());
            log(QStringLiteral("ProjectEditorCodeZone: %1").arg(QString::fromUtf8(error.what())));
        }
    }
    // Noted before the listener is added, so the text loaded above does not count as an edit.
    m_loadedVersion = m_controller->documentVersion();
    m_listenerId = m_controller->addListener([this] { onCodeChanged(); });

    ScrivetConfiguration config =
        ScrivetCodeConfigurationHelper::forFile(m_controller.get(), path, absolute, m_theme, external);
    m_editor = new Scrivet(config, this);
    m_layout->addWidget(m_editor);
}

void ProjectEditorCodeZone::onCodeChanged()
{
    // Listeners also hear caret and selection moves; only a new document
    // version is an edit.
    if (!m_session || !m_controller || !m_path || m_waitingForText ||
        m_controller->documentVersion() == m_loadedVersion)
        return;
    // Moved forward before the save is scheduled, so each version is handed over once. Loaded at
    // version 3, a caret move still reports 3 and stops above; a typed letter makes it 4, which is
    // saved and becomes the new mark.
    m_loadedVersion = m_controller->documentVersion();
    const QString path = *m_path;
    ControllerIdeSession::DiskWriter writer = writerFor(path);
    m_session->scheduleDiskSave(path, m_controller->text(), true, std::move(writer));
}

ControllerIdeSession::DiskWriter ProjectEditorCodeZone::writerFor(const QString &path) const
{
    if (m_writers)
        return m_writers(path);
    // Root and path are copied into the writer now. The save is debounced, so it may run after
    // another file or project was opened, and it must still write to the place the text came from.
    const QString root = m_session->projectRoot().value_or(QString());
    return [root, path](QString text) -> QCoro::Task<bool> {
        return ProjectWorkspaceHelper::writeTextFileUnlessDestructive(std::move(text), root, path, true);
    };
}

} // namespace orvane
