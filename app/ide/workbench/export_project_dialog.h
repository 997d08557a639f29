#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;

namespace orvane {

class OrvaneButton;

// Where a project is exported to: the proposed folder is resolved as the
// dialog opens, Browse picks another, and Export closes the dialog with the
// folder once nothing is still loading or picking.
class ExportProjectDialog : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        std::function<QCoro::Task<QString>()> defaultDirectory;
        // None when the picker was cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QString title)> pickFolder;
    };
    static Sources appSources();

    ExportProjectDialog(QString projectName, Sources sources, QWidget *parent = nullptr);

    const std::optional<QString> &selectedDirectory() const { return _selectedDirectory; }
    bool loadingDefaultDirectory() const { return _loadingDefaultDirectory; }
    bool picking() const { return _picking; }
    bool canSubmit() const;
    // The project's folder inside the chosen one; none while no folder (or
    // only a blank one) is chosen.
    std::optional<QString> exportPath() const;
    // The folder's own name: the last segment, a trailing separator ignored.
    static QString folderLabelFor(const QString &path);
    OrvaneButton *browseButton() const { return m_browse; }
    OrvaneButton *exportButton() const { return m_export; }
    QLabel *folderLabel() const { return m_folder; }
    QLabel *projectFolderLabel() const { return m_projectFolder; }
    QWidget *projectFolderSection() const { return m_projectSection; }

Q_SIGNALS:
    void submitted(const QString &folder);

private:
    static QCoro::Task<void> loadDefaultDirectory(QPointer<ExportProjectDialog> self);
    static QCoro::Task<void> browseForFolder(QPointer<ExportProjectDialog> self);
    void rebuild();

    QString m_projectName;
    Sources m_sources;
    std::optional<QString> _selectedDirectory;
    bool _loadingDefaultDirectory = true;
    bool _picking = false;
    QLabel *m_folder = nullptr;
    QWidget *m_projectSection = nullptr;
    QLabel *m_projectFolder = nullptr;
    OrvaneButton *m_browse = nullptr;
    OrvaneButton *m_export = nullptr;
};

// Opens the export dialog; the chosen folder, or none when it was closed.
QCoro::Task<std::optional<QString>> showExportProjectDialog(QWidget *context, QString projectName);

} // namespace orvane
