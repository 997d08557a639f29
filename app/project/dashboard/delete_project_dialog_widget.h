#pragma once

#include "app/core/clock.h"

#include <QMetaType>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QLabel;

namespace orvane {

class OrvaneButton;
class OrvaneModalRoute;

struct DeleteProjectDialogArgs {
    QString projectName;
    // The managed local folder, else the project's own local disk path.
    std::optional<QString> localDiskPath;
    std::optional<QString> firebaseProjectId;
    std::optional<QString> firebaseDisplayName;
    bool offerLocalFilesChoice = false;
};

struct DeleteProjectDialogResult {
    bool deleteFirebaseProject = false;
    bool deleteLocalFiles = false;
};

// Confirms a project's deletion and asks what goes with it. The delete
// button stays disabled for a five-second countdown; the dialog deletes
// nothing itself.
class DeleteProjectDialogWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int countdownSeconds = 5;

    DeleteProjectDialogWidget(DeleteProjectDialogArgs args, OrvaneModalRoute *route, QWidget *parent = nullptr);
    ~DeleteProjectDialogWidget() override;

    // A folder on this device: not blank and not a cloud workspace root.
    static bool hasLocalFiles(const std::optional<QString> &localDiskPath);
    bool showLocalFilesCheckbox() const;
    bool hasLinkedFirebaseProject() const;
    QString firebaseSubtitle() const;
    QString message() const;
    DeleteProjectDialogResult result() const;

    int countdown() const { return m_countdown; }
    bool isCountdownRunning() const { return m_timer.isActive(); }
    OrvaneButton *deleteButton() const { return m_deleteButton; }
    QCheckBox *localFilesCheckBox() const { return m_localFiles; }
    QCheckBox *firebaseCheckBox() const { return m_firebase; }
    QLabel *messageLabel() const { return m_message; }

private:
    void refreshButton();
    QWidget *optionRow(const QString &title, const QString &subtitle, bool *flag, QCheckBox **box);

    DeleteProjectDialogArgs m_args;
    OrvaneModalRoute *m_route;
    int m_countdown = countdownSeconds;
    TimerHandle m_timer;
    bool m_deleteFirebase = false;
    bool m_deleteLocalFiles = false;
    OrvaneButton *m_deleteButton = nullptr;
    QCheckBox *m_localFiles = nullptr;
    QCheckBox *m_firebase = nullptr;
    QLabel *m_message = nullptr;
};

// Opens the dialog over the window of `context`; none when it was closed
// without confirming.
QCoro::Task<std::optional<DeleteProjectDialogResult>> showDeleteProjectDialog(QWidget *context,
                                                                              DeleteProjectDialogArgs args);

} // namespace orvane

Q_DECLARE_METATYPE(orvane::DeleteProjectDialogResult)
