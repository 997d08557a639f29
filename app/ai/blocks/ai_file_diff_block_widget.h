#pragma once

#include "app/ai/blocks/code_diff_palette.h"
#include "app/ai/model/diff_baseline_helper.h"
#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/text_diff_helper.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class AiIdePort;
class CodeDiffViewWidget;
class ControllerAiAssistant;
class MediaPreviewWidget;
class OrvaneBusyMark;
class OrvaneInkWell;

// The card of one file the agent changed: its path and counts, a few diff
// lines that expand to the whole diff, and a header that opens the file.
//
// A card often arrives incomplete (counts without lines, or a whole-file
// dump because the before text was missing); once shown it completes itself
// from the project's files, the stored baselines and the committed text,
// retrying briefly. A live card never does.
//
// Every path the card is given comes from the agent: it is confined to the
// project before anything is read or handed to the editor. A path that is
// absolute outside the project, climbs out with "..", or leads out through a
// link counts as a missing file.
class AiFileDiffBlockWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapsedLineCount = 8;
    static constexpr int kMediaPreviewHeight = 180;
    static constexpr int kMaxEnrichRetries = 3;
    static constexpr qint64 kEnrichRetryStepMs = 400;
    static constexpr double kDiffFontSize = 11;
    static constexpr double kDiffLineHeight = 1.45;

    AiFileDiffBlockWidget(const AiFileDiffActivity &activity, bool isLive, const std::optional<QString> &titleOverride,
                          const QString &messageId, const QString &blockKey, QWidget *parent = nullptr);
    // The same card over a given assistant controller instead of the
    // program's.
    AiFileDiffBlockWidget(ControllerAiAssistant &assistant, const AiFileDiffActivity &activity, bool isLive,
                          const std::optional<QString> &titleOverride, const QString &messageId,
                          const QString &blockKey, QWidget *parent = nullptr);
    ~AiFileDiffBlockWidget() override;

    // The host's new fields for the card in the same place: the expansion is
    // re-read when the key changed, and a changed content (or the end of a
    // live change) starts over its repairs.
    void setInput(const AiFileDiffActivity &activity, bool isLive, const std::optional<QString> &titleOverride,
                  const QString &messageId, const QString &blockKey);

    // What the card shows.
    bool isExpanded() const { return _expanded; }
    QString title() const;
    // The activity the card draws: the repaired one when there is one.
    const AiFileDiffActivity &effectiveActivity() const { return _activity(); }
    QList<AiDiffLine> visibleLines() const { return _visibleLines(); }
    qint64 hiddenLineCount() const { return _hiddenLineCount(); }
    const std::optional<TextDiffResult> &expandedDiff() const { return _expandedDiff; }
    // Enrichment retries scheduled so far.
    int enrichRetryCount() const { return _enrichRetries; }
    // Parts of the card; null when not shown.
    OrvaneInkWell *header() const { return m_headerTarget; }
    QToolButton *chevron() const;
    CodeDiffViewWidget *diffView() const { return m_diffView; }
    MediaPreviewWidget *mediaPreview() const { return m_mediaPreview; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // ---- Derived values --------------------------------------------------------------
    const AiFileDiffActivity &_activity() const { return m_effective; }
    // The repaired activity (none: the host's) becomes the one drawn.
    void _setEnrichedActivity(std::optional<AiFileDiffActivity> enriched);
    std::optional<QString> _storeKey() const;
    bool _hasUsefulPreview() const;
    bool _shouldEnrichMissingPreview() const;
    qint64 _hiddenLineCount() const;
    bool _canExpand() const;
    QList<AiDiffLine> _visibleLines() const;
    bool _hasDiffContent() const;
    bool _isMediaFile() const;

    // ---- What the card shows ---------------------------------------------------------
    void _buildHeader();
    void _rebuild();
    void _rebuildBadges();
    void _rebuildBody();
    void _mount();

    // ---- Expansion ---------------------------------------------------------------------
    void _ensureExpandedLines();
    void _toggleExpanded();
    void _onShowMoreTapped();
    // The nearest enclosing scrollable is being scrolled.
    bool _enclosingScrollIsMoving() const;

    // ---- Repairs from the workspace ------------------------------------------------------
    QCoro::Task<void> _enrichAsync(AiFileDiffActivity given);
    void _scheduleEnrichRetry();
    QCoro::Task<void> _loadExpandedDiffFromWorkspace();
    QCoro::Task<void> _repairExpandedDiffBaseline();

    // ---- Opening the file ------------------------------------------------------------------
    QCoro::Task<void> _openFile();
    std::optional<QString> _preferredNewTextForOpen(const AiFileDiffActivity &card,
                                                    const std::optional<QString> &fileText, const QString &path,
                                                    const QString &beforeText);

    // ---- Collaborators -----------------------------------------------------------------------
    AiIdePort &_ide() const;
    ControllerAiAssistant &_assistant() const;
    // The IDE's project root, trimmed; none when blank.
    std::optional<QString> _projectRoot() const;
    // The editor's form of a path the card was given, when it may be used:
    // confined to the root (plainly relative without one); none otherwise.
    std::optional<QString> _confinedEditorPath(const std::optional<QString> &root, const QString &path) const;
    // The IDE's baselines overlaid with the turn's display baselines, and
    // with `withStored` also the pending turn's user baselines and the
    // chat's stored ones. A source that cannot be read is left out.
    DiffBaselineMap _gatherBaselines(bool withStored);
    // Replaces the key's value, else appends it.
    static void _putBaseline(DiffBaselineMap &map, const QString &key, const QString &value);
    // The one file under a local root whose path ends with the hint, found
    // on a worker; none for a cloud root or when several match.
    static QCoro::Task<std::optional<QString>> _recoverPathOnWorker(QString projectRoot, QString pathHint);

    // Fields set by the host.
    AiFileDiffActivity m_activity;
    bool m_isLive = false;
    std::optional<QString> m_titleOverride;
    QString m_messageId;
    QString m_blockKey;
    ControllerAiAssistant *m_givenAssistant = nullptr;
    CodeDiffPalette m_palette;

    // State of the card.
    bool _expanded = false;
    std::optional<TextDiffResult> _expandedDiff;
    std::optional<AiFileDiffActivity> _enrichedActivity;
    // That or the host's activity with its counts ensured; kept, since
    // ensuring may diff whole texts and every derived value reads it.
    AiFileDiffActivity m_effective;
    int _enrichGeneration = 0;
    int _expandGeneration = 0;
    int _enrichRetries = 0;

    // Views.
    QVBoxLayout *m_layout = nullptr;
    OrvaneInkWell *m_headerTarget = nullptr;
    QLabel *m_title = nullptr;
    QHBoxLayout *m_badgeRow = nullptr;
    QWidget *m_badges = nullptr;
    QToolButton *m_chevron = nullptr;
    QWidget *m_body = nullptr;
    CodeDiffViewWidget *m_diffView = nullptr;
    MediaPreviewWidget *m_mediaPreview = nullptr;
};

} // namespace orvane
