#pragma once

#include "app/ai/model/text_diff_helper.h"
#include "app/core/clock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class ControllerIdeSession;
class EditorDiffReviewServices;
struct EditorDiffReviewInput;
struct EditorDiffReviewResolved;

// The live state of one file's diff review: its own diff of the baseline
// against the file's text, kept up to date on the clock, whether the AI is
// still writing it, and the review's actions. The review bar draws it.
class EditorDiffReviewState : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRecomputeDebounceMs = 250;
    static constexpr qint64 kStreamingRecentMs = 5000;

    // Neither is owned; both outlive the state.
    EditorDiffReviewState(QString path, ControllerIdeSession &session, EditorDiffReviewServices &services,
                          QObject *parent = nullptr);
    ~EditorDiffReviewState() override;

    // Starts the review: watches its inputs and computes at once.
    void mount();
    // One pass of the display rule: streaming label, visibility and the
    // debounced recompute when an input changed. Runs on every change of
    // what the review watches.
    void rebuild();

    const QString &path() const { return m_path; }
    bool isVisible() const { return m_visible; }
    bool isStreamingRecent() const { return m_streamingRecent; }
    const QString &baseline() const { return m_baseline; }
    const QString &after() const { return m_after; }
    const TextDiffResult &diff() const { return m_diff; }
    // "Could not restore <path>." for each file a reject could not put back.
    const QStringList &errors() const { return m_errors; }
    bool isBusy() const { return m_busy; }

    // Keeps every file's current text and drops the AI bookkeeping of all.
    QCoro::Task<void> acceptAll();
    // Puts every file with a baseline back as it was before the AI. When
    // any of them holds the user's own edits, asks once first; refused,
    // nothing is restored.
    QCoro::Task<void> rejectAll();
    // The baseline stays: the review can be opened again.
    void closeReview();

    // Text of the error shown for a file that could not be restored.
    static QString restoreErrorText(const QString &path);

Q_SIGNALS:
    // What the bar shows changed.
    void changed();

private:
    void _scheduleRecompute();
    void _recompute();
    QString _currentText() const;
    QString _reviewNewText(const QString &baseline, const QString &current) const;
    void _applyResolvedDiff(const EditorDiffReviewResolved &resolved, const QString &current);
    QCoro::Task<void> _runAsyncResolve(EditorDiffReviewInput input, int generation, QString current);
    bool _hasManualEdits(const QString &path, const QString &baseline) const;
    // Puts one file back; whether it was. Static: the restore goes on when
    // the bar is gone meanwhile. `reviewedFile` is the bar's own file, which
    // also refreshes the listing and loses its tab when it is deleted.
    static QCoro::Task<bool> _restorePath(ControllerIdeSession &session, EditorDiffReviewServices &services,
                                          QString path, QString baseline, bool reviewedFile);

    QString m_path;
    ControllerIdeSession &m_session;
    EditorDiffReviewServices &m_services;
    bool m_mounted = false;
    bool m_visible = false;
    bool m_streamingRecent = false;
    bool m_busy = false;
    QString m_baseline;
    QString m_after;
    TextDiffResult m_diff;
    qint64 m_lastChangeMs = 0;
    std::optional<size_t> m_pairHash;
    std::optional<size_t> m_inputsHash;
    int m_generation = 0;
    TimerHandle m_recomputeTimer;
    TimerHandle m_streamingTimer;
    QStringList m_errors;
};

} // namespace orvane
