/*
 * Shows one file at a time in a Scrivet view backed by a controller that this body owns. A bind
 * first waits for the text core if it is not up, then either updates the text in place or replaces
 * both view and controller. Edits come back through the controller's listener, which compares
 * document versions to tell them from loads and caret moves.
 */
#include "app/ide/editor/interim_scrivet_code_body.h"

#include "app/ide/editor/scrivet_code_configuration_helper.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/native/scrivet_bootstrap_helper.h"
#include "scrivet/view/scrivet.h"

#include <QFutureWatcher>

#include <QVBoxLayout>

namespace orvane {

InterimScrivetCodeBody::InterimScrivetCodeBody(QWidget *parent) : DevelopmentCodeEditorBody(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

InterimScrivetCodeBody::~InterimScrivetCodeBody() { dropEditor(); }

// The view goes first, because its configuration was made with a raw pointer to the controller.
// Does nothing harmful when there is no editor yet, so bind can call it before the first file.
void InterimScrivetCodeBody::dropEditor()
{
    delete m_editor;
    m_editor = nullptr;
    if (m_controller && m_listenerId >= 0)
        m_controller->removeListener(m_listenerId);
    m_listenerId = -1;
    m_controller.reset();
}

QString InterimScrivetCodeBody::text() const
{
    // A text still waiting for the core is the newest one given, so it wins over the controller's.
    if (m_pending)
        return m_pending->text;
    return m_controller ? m_controller->text() : QString();
}

void InterimScrivetCodeBody::bind(const QString &path, const QString &text, CodeEditorThemeId theme, bool readOnly)
{
    if (!ScrivetBootstrapHelper::isInitialized()) {
        // The text core comes up once per process; the file shows after it.
        m_pending = Pending{path, text, theme, readOnly};
        if (m_waitingForCore)
            return;
        m_waitingForCore = true;
        auto *ready = new QFutureWatcher<bool>(this);
        // Connected before setFuture, so that a future which has already finished is not missed.
        connect(ready, &QFutureWatcherBase::finished, this, [this, ready] {
            ready->deleteLater();
            m_waitingForCore = false;
            // Emptied before binding again, or text() would go on answering with the waiting text.
            // If the core did not come up, the entry is dropped and the next bind starts a new
            // wait.
            if (const std::optional<Pending> pending = std::exchange(m_pending, std::nullopt);
                pending && ScrivetBootstrapHelper::isInitialized())
                bind(pending->path, pending->text, pending->theme, pending->readOnly);
        });
        ready->setFuture(ScrivetBootstrapHelper::ensureInitialized());
        return;
    }
    if (m_controller && path == m_path && theme == m_theme && readOnly == m_readOnly) {
        // The agent's or the disk's newer text; set quietly, it is no edit.
        if (m_controller->text() != text) {
            m_controller->setText(text);
            m_loadedVersion = m_controller->documentVersion();
        }
        return;
    }
    // A different path, theme or read-only state needs a new configuration, and so a new view.
    dropEditor();
    m_path = path;
    m_theme = theme;
    m_readOnly = readOnly;
    m_controller = std::make_unique<ScrivetController>();
    m_controller->setText(text);
    // Taken before the listener is added, so the first load is not reported as an edit.
    m_loadedVersion = m_controller->documentVersion();
    m_listenerId = m_controller->addListener([this] { onControllerChanged(); });
    ScrivetConfiguration config =
        ScrivetCodeConfigurationHelper::forFile(m_controller.get(), path, QString(), theme, readOnly);
    m_editor = new Scrivet(config, this);
    m_layout->addWidget(m_editor);
}

void InterimScrivetCodeBody::onControllerChanged()
{
    // Listeners also hear caret and selection moves; only a new document
    // version is an edit.
    if (!m_controller || m_controller->documentVersion() == m_loadedVersion)
        return;
    m_loadedVersion = m_controller->documentVersion();
    // A copy, so a bind made while the change is being reported cannot alter the path it is
    // reported for.
    const QString path = m_path;
    reportChange(m_controller->text(), path);
}

} // namespace orvane
