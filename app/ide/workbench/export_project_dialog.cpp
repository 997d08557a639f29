/*
 * Lets the user settle on a destination folder and returns it through a coroutine. The constructor
 * starts loading a default folder, and Browse starts a second coroutine that can replace it. Both
 * work on the same state, the selected folder plus a loading and a picking flag, and call
 * rebuild() after changing it so that the labels and buttons follow. Export emits submitted(),
 * which showExportProjectDialog() turns into the route's result.
 */
#include "app/ide/workbench/export_project_dialog.h"

#include "app/core/spawn.h"
#include "app/project/native_file_picker_helper.h"
#include "app/project/project_export_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

ExportProjectDialog::Sources ExportProjectDialog::appSources()
{
    Sources sources;
    sources.defaultDirectory = [] { return ProjectExportHelper::documentsExportRoot(); };
    sources.pickFolder = [](QString title) { return NativeFilePickerHelper::pickExportFolder(std::move(title)); };
    return sources;
}

ExportProjectDialog::ExportProjectDialog(QString projectName, Sources sources, QWidget *parent)
    : QWidget(parent), m_projectName(std::move(projectName)), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("exportProjectDialog"));
    auto *column = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Choose where to save the exported project on your computer."), this);
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addSpacing(14);
    column->addWidget(new QLabel(QStringLiteral("Destination folder"), this));
    m_folder = new QLabel(this);
    // A folder name is the user's text, never markup.
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setWordWrap(true);
    column->addWidget(m_folder);
    m_projectSection = new QWidget(this);
    auto *projectColumn = new QVBoxLayout(m_projectSection);
    projectColumn->setContentsMargins(0, 12, 0, 0);
    projectColumn->addWidget(new QLabel(QStringLiteral("Project folder"), m_projectSection));
    m_projectFolder = new QLabel(m_projectSection);
    m_projectFolder->setTextFormat(Qt::PlainText);
    m_projectFolder->setText(m_projectName);
    projectColumn->addWidget(m_projectFolder);
    column->addWidget(m_projectSection);
    auto *buttons = new QHBoxLayout;
    m_browse = new OrvaneButton(QStringLiteral("Browse"), {}, this);
    m_export = new OrvaneButton(QStringLiteral("Export"), {}, this);
    buttons->addWidget(m_browse);
    buttons->addStretch(1);
    buttons->addWidget(m_export);
    column->addLayout(buttons);
    connect(m_browse, &QAbstractButton::clicked, this, [this] {
        // The coroutine gets a guarded pointer because the dialog can be destroyed while the
        // picker is still open.
        spawn(browseForFolder(QPointer<ExportProjectDialog>(this)), QStringLiteral("ExportProjectDialog.browse"));
    });
    connect(m_export, &QAbstractButton::clicked, this, [this] {
        // Besides guarding the state, canSubmit() guarantees that the optional holds a folder
        // before it is dereferenced. The signal carries the chosen parent folder, not the project
        // path inside it.
        if (canSubmit())
            Q_EMIT submitted(*_selectedDirectory);
    });
    // Runs before the load starts, so the dialog begins with the loading text and with Browse and
    // Export disabled.
    rebuild();
    spawn(loadDefaultDirectory(QPointer<ExportProjectDialog>(this)), QStringLiteral("ExportProjectDialog.default"));
}

std::optional<QString> ExportProjectDialog::exportPath() const
{
    if (!_selectedDirectory || _selectedDirectory->trimmed().isEmpty())
        return std::nullopt;
    return ProjectExportHelper::projectPathInParent(*_selectedDirectory, m_projectName);
}

bool ExportProjectDialog::canSubmit() const
{
    // While a pick is open an earlier folder may still be selected, so having a path is not
    // enough: the flags keep Export off until the choice has settled.
    return !_loadingDefaultDirectory && !_picking && exportPath().has_value();
}

QString ExportProjectDialog::folderLabelFor(const QString &path)
{
    QString normal = path.trimmed();
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "C:\Work\Apps\" has become "C:/Work/Apps/" by now and yields "Apps". A bare "/" is stripped
    // to nothing, which leads to the generic label below.
    while (normal.endsWith(QLatin1Char('/')))
        normal.chop(1);
    const QString last = normal.section(QLatin1Char('/'), -1);
    return last.isEmpty() ? QStringLiteral("Selected folder") : last;
}

void ExportProjectDialog::rebuild()
{
    // Loading is tested first because no folder is selected during it either, and that would
    // otherwise read as a failed lookup.
    if (_loadingDefaultDirectory)
        m_folder->setText(QStringLiteral("Loading default folder…"));
    else if (!_selectedDirectory)
        m_folder->setText(QStringLiteral("Could not resolve a default folder"));
    else
        m_folder->setText(folderLabelFor(*_selectedDirectory));
    // Browse waits for the default folder; a default arriving after a pick would overwrite the
    // user's choice.
    m_browse->setEnabled(!_loadingDefaultDirectory && !_picking);
    m_browse->setBusy(_picking);
    m_browse->setText(_picking ? QStringLiteral("Browsing…") : QStringLiteral("Browse"));
    m_projectSection->setVisible(exportPath().has_value());
    m_export->setEnabled(canSubmit());
}

QCoro::Task<void> ExportProjectDialog::loadDefaultDirectory(QPointer<ExportProjectDialog> self)
{
    // Without a source the loading flag still has to be cleared, or both buttons would stay
    // disabled for good.
    if (!self || !self->m_sources.defaultDirectory) {
        if (self) {
            self->_loadingDefaultDirectory = false;
            self->rebuild();
        }
        co_return;
    }
    std::optional<QString> folder;
    try {
        QCoro::Task<QString> resolving = self->m_sources.defaultDirectory();
        folder = co_await std::move(resolving);
    } catch (...) {
        // No proposal: the user picks a folder.
    }
    // The dialog may have gone during the await, so its members can be touched only after this
    // check.
    if (!self)
        co_return;
    if (folder)
        self->_selectedDirectory = folder;
    // Reached after a failed lookup too, which leaves no folder selected but lets the user browse
    // for one.
    self->_loadingDefaultDirectory = false;
    self->rebuild();
}

QCoro::Task<void> ExportProjectDialog::browseForFolder(QPointer<ExportProjectDialog> self)
{
    // A second request while a picker is open is dropped, so at most one pick runs per dialog.
    if (!self || self->_picking || !self->m_sources.pickFolder)
        co_return;
    self->_picking = true;
    self->rebuild();
    const QString title = QStringLiteral("Choose where to export \"") + self->m_projectName + QLatin1Char('"');
    std::optional<QString> chosen;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QString>> picking = self->m_sources.pickFolder(title);
        chosen = co_await std::move(picking);
    } catch (...) {
        // The exception is held back until the picking flag is cleared and the widgets are
        // refreshed. Leaving at once would keep Browse busy and Export disabled.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A cancelled picker returns nothing, and the folder selected before stays in place.
    if (chosen)
        self->_selectedDirectory = chosen;
    self->_picking = false;
    self->rebuild();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> showExportProjectDialog(QWidget *context, QString projectName)
{
    DialogBuilder builder = [projectName](OrvaneModalRoute *route) -> QWidget * {
        auto *dialog = new ExportProjectDialog(projectName, ExportProjectDialog::appSources());
        // With the dialog as the connection's context object, the connection ends when the dialog
        // is destroyed.
        QObject::connect(dialog, &ExportProjectDialog::submitted, dialog,
                         [route](const QString &folder) { route->pop(QVariant(folder)); });
        return dialog;
    };
    QCoro::Task<std::optional<QVariant>> shown = showAppDialog(context, builder);
    const std::optional<QVariant> result = co_await std::move(shown);
    // A dialog closed without Export gives no usable result, and the caller sees that as none.
    if (!result || !result->canConvert<QString>())
        co_return std::nullopt;
    const QString folder = result->toString();
    co_return folder;
}

} // namespace orvane
