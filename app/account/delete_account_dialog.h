#pragma once

#include "app/account/delete_account_project_cleanup.h"
#include "app/core/clock.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

namespace orvane {

class OrvaneButton;
class OrvaneModalRoute;

// The content of the account deletion dialog: the warning, the user's
// projects with their cleanup choices, and a delete button that unlocks
// after a five-second countdown.
class DeleteAccountDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int countdownStart = 5;
    static constexpr qint64 linkedProjectCheckTimeoutMs = 8000;

    struct Entry {
        AccountProjectRef project;
        bool deleteLocalFiles = false;
        bool deleteLinkedProject = false;
        std::optional<LinkedFirebaseProject> linked;

        bool hasLocalFiles() const { return project.localDiskPath && !project.localDiskPath->trimmed().isEmpty(); }
        bool hasLinkedFirebase() const { return linked && !linked->projectId.trimmed().isEmpty(); }
        bool hasCleanupOptions() const { return hasLocalFiles() || hasLinkedFirebase(); }
    };

    DeleteAccountDialog(OrvaneModalRoute *route, bool askDeleteLocalFiles, QList<AccountProjectRef> projects,
                        QWidget *parent = nullptr);
    ~DeleteAccountDialog() override;

    int countdown() const { return m_countdown; }
    bool isLoading() const { return m_loading; }
    bool asksDeleteLocalFiles() const { return m_askDeleteLocalFiles; }
    const QList<Entry> &entries() const { return m_entries; }
    OrvaneButton *deleteButton() const { return m_deleteButton; }
    QString bannerText() const;
    QString explanationText() const;
    DeleteAccountDialogResult buildResult() const;
    // A click on an option box of entry `index`: local folder or linked project.
    void toggleOption(int index, bool linkedProject);

private:
    QCoro::Task<void> _loadFirebaseMetadata();
    QCoro::Task<void> _resolveEntry(int index);
    void render();
    QWidget *projectRow(int index);

    OrvaneModalRoute *m_route;
    bool m_askDeleteLocalFiles;
    QList<Entry> m_entries;
    int m_countdown = countdownStart;
    bool m_loading = true;
    TimerHandle m_timer;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    OrvaneButton *m_deleteButton;
};

// Opens the dialog over `context`; the result, or none when it was dismissed
// (close button, backdrop or Escape).
QCoro::Task<std::optional<DeleteAccountDialogResult>> deleteAccountPopup(QWidget *context);

} // namespace orvane
