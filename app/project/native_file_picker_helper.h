#pragma once

#include "app/remote/chat_picked_file.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The desktop's open, save and folder dialogs, owned by the main window and
// opened without blocking the event loop. One such dialog is open at a time
// across the process (the shared file-picker guard): a second request
// answers its empty result at once and opens nothing.
class NativeFilePickerHelper {
public:
    // What actually shows a dialog; tests answer it themselves. A dialog
    // answers the raw chosen path, or none when cancelled.
    struct Dialogs {
        std::function<QCoro::Task<std::optional<QString>>(QString description)> folder;
        std::function<QCoro::Task<std::optional<QString>>(QString title)> image;
        // Title, name filter, suggested file name; asks before overwriting.
        std::function<QCoro::Task<std::optional<QString>>(QString title, QString filter, QString suggestedName)> save;
        // Title, name filter, several files or one; the chosen paths in
        // order, empty when cancelled.
        std::function<QCoro::Task<QStringList>(QString title, QString filter, bool multiple)> open;
    };

    // Files to attach: name, MIME type and size of each picked file that
    // still exists; empty when cancelled, busy or failed.
    static QCoro::Task<QList<ChatPickedFile>> pickFiles(QString title);
    // A skill folder or a skill's SKILL.md; none when cancelled or busy.
    static QCoro::Task<std::optional<QString>> pickSkillFolder();
    static QCoro::Task<std::optional<QString>> pickSkillMarkdownFile();

    static QCoro::Task<std::optional<QString>> pickExportFolder(QString description);
    static QCoro::Task<std::optional<QString>> pickImageFile();
    // The save dialog for a desktop release ("Save Orvane Vivodur installer");
    // none when cancelled, when the name is blank, when the dialog fails, or
    // at once while another picker is open.
    static QCoro::Task<std::optional<QString>> saveDesktopInstaller(bool forMac, QString suggestedFileName);

    // The chosen path from a dialog's output: byte-order marks, NULs and
    // surrounding quotes removed, the last non-empty line; none when empty.
    static std::optional<QString> sanitizePickedPath(const QString &output);
    // The picked files of a dialog's output, one path a line: each line
    // cleaned, lines that give nothing and paths with no file dropped.
    static QList<ChatPickedFile> _filesFromOutput(const QString &output);

    // Installs dialogs (an empty member keeps the Qt dialog); returns the
    // previous ones.
    static Dialogs setDialogs(Dialogs dialogs);

private:
    static QCoro::Task<std::optional<QString>> _pickFolder(QString description);
    static QCoro::Task<std::optional<QString>> _pickImageFile();
    static QCoro::Task<std::optional<QString>> _saveDesktopInstaller(bool forMac, QString suggestedFileName);
    static QCoro::Task<QList<ChatPickedFile>> _pickFiles(QString title);
    static QCoro::Task<std::optional<QString>> _pickSkillMarkdownFile();
    friend class NativeFolderPickerHelper;
    static Dialogs &dialogs();
};

// The project-folder browser (the staff release tool's checkout). It has a
// guard of its own, so it can open while a file dialog is open.
class NativeFolderPickerHelper {
public:
    // The chosen folder, trimmed; none when cancelled, when the dialog fails,
    // or at once while another project-folder dialog is open.
    static QCoro::Task<std::optional<QString>> pickFolder();

private:
    static QCoro::Task<std::optional<QString>> _pickFolder();
};

} // namespace orvane
