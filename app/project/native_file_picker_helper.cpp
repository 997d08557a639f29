#include "app/project/native_file_picker_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/ui/async_action_guard.h"

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace orvane {

namespace {

QWidget *pickerOwnerWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active->window();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->isWindow() && !top->parentWidget())
            return top;
    }
    return nullptr;
}

QCoro::Task<std::optional<QString>> qtFolderDialog(QString description)
{
    const QString chosen = QFileDialog::getExistingDirectory(pickerOwnerWindow(), description);
    co_return NativeFilePickerHelper::sanitizePickedPath(chosen);
}

QCoro::Task<std::optional<QString>> qtImageDialog(QString title)
{
    const QString chosen = QFileDialog::getOpenFileName(pickerOwnerWindow(), title, QString(),
                                                        QStringLiteral("Image files (*.png *.jpg *.jpeg *.webp *.gif)"));
    co_return NativeFilePickerHelper::sanitizePickedPath(chosen);
}

QCoro::Task<std::optional<QString>> qtSaveDialog(QString title, QString filter, QString suggestedName)
{
    // QFileDialog asks before overwriting an existing file by default.
    const QString chosen = QFileDialog::getSaveFileName(pickerOwnerWindow(), title, suggestedName, filter);
    co_return NativeFilePickerHelper::sanitizePickedPath(chosen);
}

} // namespace

NativeFilePickerHelper::Dialogs &NativeFilePickerHelper::dialogs()
{
    static Dialogs installed{qtFolderDialog, qtImageDialog, qtSaveDialog};
    return installed;
}

NativeFilePickerHelper::Dialogs NativeFilePickerHelper::setDialogs(Dialogs replacement)
{
    Dialogs previous = dialogs();
    dialogs().folder = replacement.folder ? std::move(replacement.folder) : qtFolderDialog;
    dialogs().image = replacement.image ? std::move(replacement.image) : qtImageDialog;
    dialogs().save = replacement.save ? std::move(replacement.save) : qtSaveDialog;
    return previous;
}

QCoro::Task<std::optional<QString>> NativeFilePickerHelper::pickExportFolder(QString description)
{
    // Named, not a temporary of the co_await expression: g++ 12 destroys
    // such temporaries twice.
    std::function<QCoro::Task<std::optional<QString>>()> action = [description]() { return _pickFolder(description); };
    const auto outcome = co_await GlobalActionGuards::filePicker().run<std::optional<QString>>(std::move(action));
    co_return outcome.value_or(std::nullopt);
}

QCoro::Task<std::optional<QString>> NativeFilePickerHelper::pickImageFile()
{
    std::function<QCoro::Task<std::optional<QString>>()> action = []() { return _pickImageFile(); };
    const auto outcome = co_await GlobalActionGuards::filePicker().run<std::optional<QString>>(std::move(action));
    co_return outcome.value_or(std::nullopt);
}

QCoro::Task<std::optional<QString>> NativeFilePickerHelper::_pickFolder(QString description)
{
    try {
        const auto chosen = co_await dialogs().folder(description);
        co_return chosen ? sanitizePickedPath(*chosen) : std::nullopt;
    } catch (...) {
        log(QStringLiteral("NativeFilePickerHelper.pickExportFolder: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NativeFilePickerHelper::_pickImageFile()
{
    try {
        const auto chosen = co_await dialogs().image(QStringLiteral("Choose app icon"));
        co_return chosen ? sanitizePickedPath(*chosen) : std::nullopt;
    } catch (...) {
        log(QStringLiteral("NativeFilePickerHelper.pickImageFile: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NativeFilePickerHelper::saveDesktopInstaller(bool forMac, QString suggestedFileName)
{
    std::function<QCoro::Task<std::optional<QString>>()> action = [forMac, suggestedFileName]() {
        return _saveDesktopInstaller(forMac, suggestedFileName);
    };
    const auto outcome = co_await GlobalActionGuards::filePicker().run<std::optional<QString>>(std::move(action));
    co_return outcome.value_or(std::nullopt);
}

QCoro::Task<std::optional<QString>> NativeFilePickerHelper::_saveDesktopInstaller(bool forMac,
                                                                                 QString suggestedFileName)
{
    try {
        const QString title = QStringLiteral("Save Orvane Vivodur installer");
        const QString filter =
            forMac ? QStringLiteral("Disk Images (*.dmg)") : QStringLiteral("Release archives (*.tar.gz)");
        const auto chosen = co_await dialogs().save(title, filter, suggestedFileName);
        co_return chosen ? sanitizePickedPath(*chosen) : std::nullopt;
    } catch (...) {
        log(QStringLiteral("NativeFilePickerHelper.saveDesktopInstaller: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NativeFolderPickerHelper::pickFolder()
{
    const QString description = QStringLiteral("Select Orvane Vivodur project folder");
    co_return co_await NativeFilePickerHelper::pickExportFolder(description);
}

std::optional<QString> NativeFilePickerHelper::sanitizePickedPath(const QString &output)
{
    QString text = output.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    text.remove(QChar(0xFEFF));
    text.remove(QChar(0));
    text = text.trimmed();
    if (text.size() >= 2 && ((text.startsWith(u'"') && text.endsWith(u'"')) ||
                             (text.startsWith(u'\'') && text.endsWith(u'\''))))
        text = text.mid(1, text.size() - 2).trimmed();
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QStringList lines;
    for (const QString &line : text.split(lineBreaks)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    if (lines.isEmpty())
        return std::nullopt;
    return lines.last();
}

} // namespace orvane
