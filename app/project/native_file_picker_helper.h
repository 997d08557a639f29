#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The desktop's folder and image dialogs, owned by the main window. One
// such dialog is open at a time across the process (the shared picker
// guard): a second request answers none at once.
class NativeFilePickerHelper {
public:
    // What actually shows a dialog; tests answer it themselves. A dialog
    // answers the raw chosen path, or none when cancelled.
    struct Dialogs {
        std::function<QCoro::Task<std::optional<QString>>(QString description)> folder;
        std::function<QCoro::Task<std::optional<QString>>(QString title)> image;
        // Title, name filter, suggested file name; asks before overwriting.
        std::function<QCoro::Task<std::optional<QString>>(QString title, QString filter, QString suggestedName)> save;
    };

    static QCoro::Task<std::optional<QString>> pickExportFolder(QString description);
    static QCoro::Task<std::optional<QString>> pickImageFile();
    // The save dialog for a desktop release ("Save Orvane Vivodur installer");
    // none when cancelled, when the name is blank, when the dialog fails, or
    // at once while another picker is open.
    static QCoro::Task<std::optional<QString>> saveDesktopInstaller(bool forMac, QString suggestedFileName);

    // The chosen path from a dialog's output: byte-order marks, NULs and
    // surrounding quotes removed, the last non-empty line; none when empty.
    static std::optional<QString> sanitizePickedPath(const QString &output);

    // Installs dialogs (an empty member keeps the Qt dialog); returns the
    // previous ones.
    static Dialogs setDialogs(Dialogs dialogs);

private:
    static QCoro::Task<std::optional<QString>> _pickFolder(QString description);
    static QCoro::Task<std::optional<QString>> _pickImageFile();
    static QCoro::Task<std::optional<QString>> _saveDesktopInstaller(bool forMac, QString suggestedFileName);
    static Dialogs &dialogs();
};

// The folder browser for the staff release tool's checkout.
class NativeFolderPickerHelper {
public:
    // The chosen folder, trimmed; none when cancelled, when the dialog fails,
    // or at once while another picker is open.
    static QCoro::Task<std::optional<QString>> pickFolder();
};

} // namespace orvane
