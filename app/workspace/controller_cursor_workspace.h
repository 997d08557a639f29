/*
 * Declares the observable index state of one attached project: a phase, counts, an error text and
 * two stored preferences, read through getters and changed through public methods and coroutines.
 * CursorAgentService drives it by attaching a root and then awaiting a status refresh. Getters
 * that return a const reference expose the member itself, so copy the value if it must outlast a
 * later change.
 */
#pragma once

#include "app/core/async.h"
#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/core/subscription.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace orvane {

// Forward declarations are enough, since only pointers and references to these classes appear
// here; code that calls into them needs the full headers.
class GetStorageHelper;
class WorkspaceGatewayClient;

enum class CodebaseIndexPhase { idle, indexing, ready, error };

// The codebase-index panel's state: whether the cloud workspace of the
// attached project can be listed, how many files it holds, and the user's
// two index preferences.
class ControllerCursorWorkspace : public ChangeNotifier {
    Q_OBJECT
public:
    // These texts are the lookup names of the two preferences, so changing one would leave a
    // choice stored under the old name unread.
    static inline const QString autoIndexKey = QStringLiteral("codebase_index_auto_enabled");
    static inline const QString respectIgnoreKey = QStringLiteral("codebase_index_respect_ignore");
    static constexpr int listingAttempts = 6;

    // Without arguments, the process-wide gateway client and local store.
    explicit ControllerCursorWorkspace(WorkspaceGatewayClient *client = nullptr, GetStorageHelper *storage = nullptr);
    ~ControllerCursorWorkspace() override;

    // A caller that gives only the root also asks for a sync, as
    // CursorAgentService::attachWorkspaceToUi does.
    void attachProject(const QString &projectRoot, bool syncNow = true);
    // Never fails: listing failures end in the error phase.
    QCoro::Task<void> refreshStatus(bool force = false);
    QCoro::Task<void> sync();
    void reset();
    void deleteIndex();
    void setAutoIndexEnabled(bool enabled);
    void setRespectIgnoreFiles(bool respect);

    QString statusLabel() const;
    int percentComplete() const;

    CodebaseIndexPhase phase() const { return m_phase; }
    const std::optional<QString> &projectRoot() const { return m_projectRoot; }
    const std::optional<QDateTime> &lastIndexedAt() const { return m_lastIndexedAt; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    int fileCount() const { return m_fileCount; }
    bool autoIndexEnabled() const { return m_autoIndexEnabled; }
    bool respectIgnoreFiles() const { return m_respectIgnoreFiles; }

private:
    using RefreshOutcome = detail::SharedOutcome<void>;

    WorkspaceGatewayClient &client() const;
    void writePreference(const QString &key, bool value);
    // Takes shared ownership of the outcome, so it stays alive across suspensions even if
    // m_refreshInFlight is replaced meanwhile.
    QCoro::Task<void> runRefresh(std::shared_ptr<RefreshOutcome> outcome);
    QCoro::Task<void> _performCloudRefresh();
    void onQueueReason(quint64 generation, const QString &reason);

    WorkspaceGatewayClient *m_client;
    GetStorageHelper *m_storage;
    CodebaseIndexPhase m_phase = CodebaseIndexPhase::idle;
    std::optional<QString> m_projectRoot;
    std::optional<QDateTime> m_lastIndexedAt;
    std::optional<QString> m_errorMessage;
    int m_done = 0;
    int m_total = 0;
    int m_fileCount = 0;
    // Both preferences count as switched on until something else is assigned.
    bool m_autoIndexEnabled = true;
    bool m_respectIgnoreFiles = true;
    bool m_listingLoaded = false;
    std::optional<QString> m_progressText;
    quint64 m_refreshGeneration = 0;
    std::optional<qint64> m_listingStartedAtMs;
    TimerHandle m_ticker;
    std::shared_ptr<RefreshOutcome> m_refreshInFlight;
};

} // namespace orvane
