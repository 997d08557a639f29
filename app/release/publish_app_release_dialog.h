/*
 * Declares the release dialog and the state behind it: two platform rows, one shared progress
 * value and one pair of messages. Its public coroutines are what the buttons run, and they can
 * also be called and awaited directly, with the read-only accessors showing the result. They check
 * the busy state themselves, so a direct call is held to the same rule as a click.
 */
#pragma once

#include "app/release/app_release_library_artifact_model.h"
#include "app/ui/orvane_dialog_shell.h"

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QProgressBar;

namespace orvane {

class ControllerAppRelease;
class OrvaneButton;
class OrvaneTextController;
class OrvaneTextField;

// The staff release tool's one screen: version and changelog, the checkout
// to build from, one row per platform (build into the library, pick from it,
// download), and "Publish release". While a build or a publish runs every
// input is read-only and every other action is disabled.
class PublishAppReleaseDialogWidget : public OrvaneDialogShell {
    Q_OBJECT
public:
    // A row's selection together with the widgets that show it. Copies share the same widgets,
    // since the pointers do not own them.
    struct Row {
        std::optional<AppReleaseLibraryArtifactModel> artifact;
        // May be set together with artifact after a stored build; picking from the library clears
        // it.
        std::optional<QString> localPath;
        bool generating = false;
        // Does not make the dialog busy, unlike generating.
        bool downloading = false;
        QLabel *selection = nullptr;
        OrvaneButton *download = nullptr;
        OrvaneButton *generate = nullptr;
        OrvaneButton *choose = nullptr;
    };

    // A windowHeight of 0 sets no height limit. The controller is kept by reference and must
    // outlive the dialog.
    explicit PublishAppReleaseDialogWidget(ControllerAppRelease &controller, double windowHeight = 0,
                                           QWidget *parent = nullptr);

    OrvaneTextField *versionField() const { return m_versionField; }
    OrvaneTextField *titleField() const { return m_titleField; }
    OrvaneTextField *bodyField() const { return m_bodyField; }
    OrvaneTextField *folderField() const { return m_folderField; }
    OrvaneButton *browseButton() const { return m_browse; }
    OrvaneButton *publishButton() const { return m_publish; }
    // False means the Linux row, here and in every method that takes forMac.
    const Row &row(bool forMac) const { return forMac ? m_mac : m_linux; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QLabel *successLabel() const { return m_successLabel; }
    QProgressBar *progressBar() const { return m_progressBar; }
    QLabel *detailLabel() const { return m_detailLabel; }
    bool isPublishing() const { return m_publishing; }

    bool isBusy() const;
    bool canPublish() const;

    QCoro::Task<void> generate(bool forMac);
    QCoro::Task<void> chooseFromLibrary(bool forMac);
    QCoro::Task<void> download(bool forMac);
    QCoro::Task<void> publish();
    QCoro::Task<void> browse();

    // The selection line of a row: the entry's label, else the local
    // archive's name with " (not in library)".
    static QString selectionText(const Row &row);

private:
    // Carries the widgets from shellOptions, which runs before the members exist, to the
    // constructor that stores them.
    struct Parts {
        OrvaneTextController *version = nullptr;
        OrvaneTextController *title = nullptr;
        OrvaneTextController *body = nullptr;
        OrvaneTextController *folder = nullptr;
        OrvaneTextField *versionField = nullptr;
        OrvaneTextField *titleField = nullptr;
        OrvaneTextField *bodyField = nullptr;
        OrvaneTextField *folderField = nullptr;
        OrvaneButton *browse = nullptr;
        OrvaneButton *publish = nullptr;
        QProgressBar *progressBar = nullptr;
        QLabel *detailLabel = nullptr;
        QLabel *errorLabel = nullptr;
        QLabel *successLabel = nullptr;
        Row macRow;
        Row linuxRow;
    };
    PublishAppReleaseDialogWidget(ControllerAppRelease &controller, double windowHeight, QWidget *parent,
                                  Parts parts);
    static OrvaneDialogShellOptions shellOptions(double windowHeight, Parts &parts);
    Row &_row(bool forMac) { return forMac ? m_mac : m_linux; }
    void _refresh();
    void _refreshVersionFromManifest();
    void _setProgress(double fraction, const QString &detail);

    ControllerAppRelease &m_controller;
    OrvaneTextController *m_version;
    OrvaneTextController *m_title;
    OrvaneTextController *m_body;
    OrvaneTextController *m_folder;
    OrvaneTextField *m_versionField;
    OrvaneTextField *m_titleField;
    OrvaneTextField *m_bodyField;
    OrvaneTextField *m_folderField;
    OrvaneButton *m_browse;
    OrvaneButton *m_publish;
    QProgressBar *m_progressBar;
    QLabel *m_detailLabel;
    QLabel *m_errorLabel;
    QLabel *m_successLabel;
    Row m_mac;
    Row m_linux;
    bool m_publishing = false;
    // Shared by builds and publishing, which never overlap; 0 shows an indeterminate bar.
    double m_fraction = 0;
    QString m_detail;
    // Holds a build's error or its warning, and takes precedence over m_success. Publish and
    // download failures go to a snack bar instead.
    std::optional<QString> m_error;
    std::optional<QString> m_success;
};

QCoro::Task<void> showPublishAppReleaseDialog(QWidget *context);

} // namespace orvane
