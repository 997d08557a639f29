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
    m_folder = new QLabel(this);
    // A folder name is the user's text, never markup.
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setWordWrap(true);
    column->addWidget(m_folder);
    auto *buttons = new QHBoxLayout;
    m_browse = new OrvaneButton(QStringLiteral("Browse"), {}, this);
    m_export = new OrvaneButton(QStringLiteral("Export"), {}, this);
    buttons->addWidget(m_browse);
    buttons->addStretch(1);
    buttons->addWidget(m_export);
    column->addLayout(buttons);
    connect(m_browse, &QAbstractButton::clicked, this, [this] {
        spawn(browseForFolder(QPointer<ExportProjectDialog>(this)), QStringLiteral("ExportProjectDialog.browse"));
    });
    connect(m_export, &QAbstractButton::clicked, this, [this] {
        if (canSubmit())
            Q_EMIT submitted(*_selectedDirectory);
    });
    rebuild();
    spawn(loadDefaultDirectory(QPointer<ExportProjectDialog>(this)), QStringLiteral("ExportProjectDialog.default"));
}

bool ExportProjectDialog::canSubmit() const
{
    return !_loadingDefaultDirectory && !_picking && _selectedDirectory && !_selectedDirectory->trimmed().isEmpty();
}

void ExportProjectDialog::rebuild()
{
    m_folder->setText(_loadingDefaultDirectory ? QStringLiteral("…") : _selectedDirectory.value_or(QString()));
    m_browse->setEnabled(!_picking);
    m_export->setEnabled(canSubmit());
}

QCoro::Task<void> ExportProjectDialog::loadDefaultDirectory(QPointer<ExportProjectDialog> self)
{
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
    if (!self)
        co_return;
    if (folder)
        self->_selectedDirectory = folder;
    self->_loadingDefaultDirectory = false;
    self->rebuild();
}

QCoro::Task<void> ExportProjectDialog::browseForFolder(QPointer<ExportProjectDialog> self)
{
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
        failure = std::current_exception();
    }
    if (!self)
        co_return;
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
        QObject::connect(dialog, &ExportProjectDialog::submitted, dialog,
                         [route](const QString &folder) { route->pop(QVariant(folder)); });
        return dialog;
    };
    QCoro::Task<std::optional<QVariant>> shown = showAppDialog(context, builder);
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result || !result->canConvert<QString>())
        co_return std::nullopt;
    const QString folder = result->toString();
    co_return folder;
}

} // namespace orvane
