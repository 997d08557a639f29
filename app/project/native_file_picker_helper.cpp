/*
 * Asks the user for folders, files and save locations through dialogs and returns cleaned paths. A
 * public pick wraps its private counterpart in an action and runs it through a shared guard; the
 * private one awaits an entry of the replaceable dialogs() table, cleans the answer and logs
 * anything thrown. Cancelling, an error or a missing guard outcome all reach the caller as no path
 * or an empty list. The built-in dialogs turn Qt's finished signal into a future, so the
 * coroutines wait without blocking the event loop.
 */
#include "app/project/native_file_picker_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/remote/chat_attachment_helper.h"
#include "app/ui/async_action_guard.h"

#include <QApplication>
#include <QFileDialog>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace orvane {

namespace {

// Prefers the active window and otherwise takes the first visible top-level window without a
// parent. With neither the result is null and the dialog opens without an owner.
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

// Opens the dialog window-modal with open(), so the event loop keeps running
// while the user chooses, and answers the selected paths; none when it is
// cancelled or goes away (its owner window closing) before an answer.
QCoro::Task<std::optional<QStringList>> runPickerDialog(QFileDialog *dialog)
{
    // Shared because a QPromise cannot be copied, while the handlers below each hold a copy of the
    // closure and may outlive this scope.
    auto promise = std::make_shared<QPromise<std::optional<QStringList>>>();
    QFuture<std::optional<QStringList>> answer = promise->future();
    promise->start();
    // The first answer wins. After a normal finish the dialog is deleted and its destroyed signal
    // calls this again, when the future is already finished and the call does nothing.
    const auto settle = [promise](std::optional<QStringList> paths) {
        if (promise->future().isFinished())
            return;
        promise->addResult(std::move(paths));
        promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, settle](int code) {
        if (code == QDialog::Accepted)
            settle(dialog->selectedFiles());
        else
            settle(std::nullopt);
        dialog->deleteLater();
    });
    // Touches only the promise, since the dialog is already being torn down. Without this
    // connection a dialog deleted with its owner would leave the awaiting coroutine suspended for
    // good.
    QObject::connect(dialog, &QObject::destroyed, [settle]() { settle(std::nullopt); });
    // Opened only after both handlers are connected, so no answer can be missed.
    dialog->open();
    // Once this resumes the dialog is gone or due for deletion, so callers must use only the
    // returned paths.
    co_return co_await answer;
}

// The dialog belongs to the owner window if there is one. Callers pass it to runPickerDialog(),
// which also arranges its deletion after an answer.
QFileDialog *newPickerDialog(const QString &title, const QString &filter)
{
    auto *dialog = new QFileDialog(pickerOwnerWindow(), title, QString(), filter);
    dialog->setWindowModality(Qt::WindowModal);
    // The desktop's own dialog knows nothing of the program's theme; Qt's
    // dialog is drawn with the application's style and palette like every
    // other dialog of the program.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    return dialog;
}

// The text is taken by value, as in the other coroutines here, because a reference could dangle
// while the coroutine is suspended.
QCoro::Task<std::optional<QString>> qtFolderDialog(QString description)
{
    QFileDialog *dialog = newPickerDialog(description, QString());
    dialog->setFileMode(QFileDialog::Directory);
    // Takes effect only in directory mode, which the line before sets.
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    const std::optional<QStringList> chosen = co_await runPickerDialog(dialog);
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    co_return std::optional<QString>(chosen->constFirst());
}

// Cancelling gives an empty list. With multiple false at most one existing file can be chosen.
QCoro::Task<QStringList> qtOpenDialog(QString title, QString filter, bool multiple)
{
    QFileDialog *dialog = newPickerDialog(title, filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const std::optional<QStringList> chosen = co_await runPickerDialog(dialog);
    co_return chosen.value_or(QStringList());
}

QCoro::Task<std::optional<QString>> qtImageDialog(QString title)
{
    const QString filter = QStringLiteral("Image files (*.png *.jpg *.jpeg *.webp *.gif)");
    const QStringList chosen = co_await qtOpenDialog(title, filter, false);
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return std::optional<QString>(chosen.constFirst());
}

QCoro::Task<std::optional<QString>> qtSaveDialog(QString title, QString filter, QString suggestedName)
{
    QFileDialog *dialog = newPickerDialog(title, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user enter a name that does not exist yet, which the existing-file modes would
    // refuse.
    dialog->setFileMode(QFileDialog::AnyFile);
    // Asks before overwriting an existing file (the dialog's default).
    dialog->selectFile(suggestedName);
    const std::optional<QStringList> chosen = co_await runPickerDialog(dialog);
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    co_return std::optional<QString>(chosen->constFirst());
}

} // namespace

// One table for the whole program, filled with the Qt dialogs on first use. setDialogs() keeps
// each entry callable, so the picks call them without a check.
NativeFilePickerHelper::Dialogs &NativeFilePickerHelper::dialogs()
{
    static Dialogs installed{qtFolderDialog, qtImageDialog, qtSaveDialog, qtOpenDialog};
    return installed;
}

// An entry left empty falls back to the Qt dialog, so a caller can replace just one. The former
// table is copied before it is overwritten, and passing it back here restores it.
NativeFilePickerHelper::Dialogs NativeFilePickerHelper::setDialogs(Dialogs replacement)
{
    Dialogs previous = dialogs();
    dialogs().folder = replacement.folder ? std::move(replacement.folder) : qtFolderDialog;
    dialogs().image = replacement.image ? std::move(replacement.image) : qtImageDialog;
    dialogs().save = replacement.save ? std::move(replacement.save) : qtSaveDialog;
    dialogs().open = replacement.open ? std::move(replacement.open) : qtOpenDialog;
    return previous;
}

QCoro::Task<std::optional<QString>> NativeFilePickerHelper::pickExportFolder(QString description)
{
    // Named, not a temporary of the co_await expression: g++ 12 destroys
    // such temporaries twice.
    std::function<QCoro::Task<std::optional<QString>>()> action = [description]() { return _pickFolder(description); };
    // The outcome is an optional around an optional: the outer one is empty when the guard yields
    // no result, the inner one when no path was chosen. The next line folds both into no path.
    const auto outcome = co_await GlobalActionGuards::filePicker().run<std::optional<QString>>(std::move(action));
    co_return outcome.value_or(std::nullopt);
}

// Goes through pickExportFolder(), so it shares that guard, and errors are logged under that name.
QCoro::Task<std::optional<QString>> NativeFilePickerHelper::pickSkillFolder()
{
    const QString description = QStringLiteral("Choose a skill folder");
    co_return co_await pickExportFolder(description);
}

QCoro::Task<std::optional<QString>> NativeFilePickerHelper::pickImageFile()
{
    std::function<QCoro::Task<std::optional<QString>>()> action = []() { return _pickImageFile(); };
    const auto outcome = co_await GlobalActionGuards::filePicker().run<std::optional<QString>>(std::move(action));
    co_return outcome.value_or(std::nullopt);
}

// Anything thrown by the dialog ends here as a log line, so callers cannot tell it from a
// cancelled dialog.
QCoro::Task<std::optional<QString>> NativeFilePickerHelper::_pickFolder(QString description)
{
    try {
        const auto chosen = co_await dialogs().folder(description);
        // A chosen path can still come back as none, when nothing is left of it after cleaning.
        co_return chosen ? sanitizePickedPath(*chosen) : std::nullopt;
    } catch (...) {
        log(QStringLiteral("NativeFilePickerHelper.pickExportFolder: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NativeFilePickerHelper::_pickImageFile()
{
    try {
        const QString title = QStringLiteral("Choose app icon");
        const auto chosen = co_await dialogs().image(title);
        co_return chosen ? sanitizePickedPath(*chosen) : std::nullopt;
    } catch (...) {
        log(QStringLiteral("NativeFilePickerHelper.pickImageFile: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<QList<ChatPickedFile>> NativeFilePickerHelper::pickFiles(QString title)
{
    std::function<QCoro::Task<QList<ChatPickedFile>>()> action = [title]() { return _pickFiles(title); };
    const auto outcome = co_await GlobalActionGuards::filePicker().run<QList<ChatPickedFile>>(std::move(action));
    co_return outcome.value_or(QList<ChatPickedFile>());
}

QCoro::Task<QList<ChatPickedFile>> NativeFilePickerHelper::_pickFiles(QString title)
{
    try {
        const QString filter = QStringLiteral("All files (*)");
        const QStringList chosen = co_await dialogs().open(title, filter, true);
        // The paths are joined because _filesFromOutput() takes one text with a path per line. A
        // cancelled dialog gives an empty text, whose single blank line is dropped there, so no
        // files result.
        co_return _filesFromOutput(chosen.join(QLatin1Char('\n')));
    } catch (...) {
        log(QStringLiteral("NativeFilePickerHelper.pickFiles: ") + errorText(std::current_exception()));
    }
    co_return QList<ChatPickedFile>();
}

QList<ChatPickedFile> NativeFilePickerHelper::_filesFromOutput(const QString &output)
{
    QStringList paths;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        // Cleaned line by line, since sanitizePickedPath() keeps only the last line of a longer
        // text.
        if (const std::optional<QString> path = sanitizePickedPath(line))
            paths.append(*path);
    }
    return ChatAttachmentHelper::pickedFilesFromPaths(paths);
}

QCoro::Task<std::optional<QString>> NativeFilePickerHelper::pickSkillMarkdownFile()
{
    std::function<QCoro::Task<std::optional<QString>>()> action = []() { return _pickSkillMarkdownFile(); };
    const auto outcome = co_await GlobalActionGuards::filePicker().run<std::optional<QString>>(std::move(action));
    co_return outcome.value_or(std::nullopt);
}

QCoro::Task<std::optional<QString>> NativeFilePickerHelper::_pickSkillMarkdownFile()
{
    try {
        const QString title = QStringLiteral("Choose a skill file (SKILL.md)");
        // The second filter lets the user pick a file of any type, so the returned path need not
        // end in .md.
        const QString filter = QStringLiteral("Markdown files (*.md);;All files (*)");
        const QStringList chosen = co_await dialogs().open(title, filter, false);
        if (chosen.isEmpty())
            co_return std::nullopt;
        co_return sanitizePickedPath(chosen.constFirst());
    } catch (...) {
        log(QStringLiteral("NativeFilePickerHelper.pickSkillMarkdownFile: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NativeFilePickerHelper::saveDesktopInstaller(bool forMac, QString suggestedFileName)
{
    const QString suggested = suggestedFileName.trimmed();
    // A blank name ends the call before the guard is entered, so no dialog opens.
    if (suggested.isEmpty())
        co_return std::nullopt;
    std::function<QCoro::Task<std::optional<QString>>()> action = [forMac, suggested]() {
        return _saveDesktopInstaller(forMac, suggested);
    };
    const auto outcome = co_await GlobalActionGuards::filePicker().run<std::optional<QString>>(std::move(action));
    co_return outcome.value_or(std::nullopt);
}

// Only chooses where to save: the path may not exist yet, and nothing is written here.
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
    std::function<QCoro::Task<std::optional<QString>>()> action = []() { return _pickFolder(); };
    // Uses a guard of its own, separate from the one the file picks share, though both helpers
    // draw on the same dialogs table.
    const auto outcome = co_await GlobalActionGuards::folderPicker().run<std::optional<QString>>(std::move(action));
    co_return outcome.value_or(std::nullopt);
}

QCoro::Task<std::optional<QString>> NativeFolderPickerHelper::_pickFolder()
{
    try {
        const QString description = QStringLiteral("Select Orvane Vivodur project folder");
        const auto chosen = co_await NativeFilePickerHelper::dialogs().folder(description);
        if (!chosen)
            co_return std::nullopt;
        // Only surrounding white space is removed here; quotes and line breaks are left as they
        // are, unlike in sanitizePickedPath().
        const QString folder = chosen->trimmed();
        if (folder.isEmpty())
            co_return std::nullopt;
        co_return std::optional<QString>(folder);
    } catch (...) {
        log(QStringLiteral("NativeFolderPickerHelper.pickFolder: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// Reduces a text to one path, or none if nothing is left. For example, a quoted "/tmp/app"
// followed by a line break gives /tmp/app, and two lines "note" and "/tmp/a" give /tmp/a.
std::optional<QString> NativeFilePickerHelper::sanitizePickedPath(const QString &output)
{
    QString text = output.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    text.remove(QChar(0xFEFF));
    text.remove(QChar(0));
    // Trimmed again because white space behind a removed byte order mark or null character is now
    // at the edge, where it would hide a quote from the next test.
    text = text.trimmed();
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    // Just one matching pair around the whole text is removed.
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
    // Blank lines were dropped above, so this is the last line with content, even if empty ones
    // followed it.
    return lines.last();
}

} // namespace orvane
