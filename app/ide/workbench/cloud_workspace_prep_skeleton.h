#pragma once

#include "app/core/clock.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;
class QProgressBar;

namespace orvane {

class CloudWorkspacePrepGhost;
class OrvaneToolbarBackButton;

// What the page shows instead of the workbench while the project's cloud
// machine is being prepared: Back, a shimmering outline of the workbench,
// the preparation's message and progress, and a tip that changes every 9 s.
class CloudWorkspacePrepSkeleton : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 tipPeriodMs = 9000;
    static constexpr qint64 shimmerMs = 2400;
    static constexpr qint64 tipFadeMs = 280;
    static constexpr int barMaxWidth = 280;

    struct Cover {
        bool shown = false;
        // Title, subtitle and detail, one per line from the third on.
        QString message;
        double progress = 0;
    };
    using CoverSource = std::function<Cover()>;

    static const QStringList &tips();
    // 0 % to 99 %: the screen never claims to be done.
    static QString percentLabel(double progress);
    static double barValue(double progress);
    // The version-history controller's open cover.
    static CoverSource appCover();

    CloudWorkspacePrepSkeleton(std::function<void()> leave, CoverSource cover, QWidget *parent = nullptr);
    ~CloudWorkspacePrepSkeleton() override;

    // Reads the cover again.
    void rebuild();

    OrvaneToolbarBackButton *backButton() const { return m_back; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QLabel *detailLabel() const { return m_detail; }
    QLabel *percentText() const { return m_percent; }
    QLabel *tipLabel() const { return m_tip; }
    CloudWorkspacePrepGhost *ghost() const { return m_ghost; }
    // The bar's fill, 0.05 to 0.94.
    double shownBarValue() const { return m_barValue; }
    int tipCounter() const { return m_tipCounter; }
    double tipOpacity() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startTimers();
    void onFrame();

    std::function<void()> m_leave;
    CoverSource m_cover;
    QWidget *m_content = nullptr;
    OrvaneToolbarBackButton *m_back = nullptr;
    CloudWorkspacePrepGhost *m_ghost = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_detail = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_percent = nullptr;
    QLabel *m_tip = nullptr;
    QGraphicsOpacityEffect *m_tipFade = nullptr;
    double m_barValue = 0.05;
    int m_tipCounter = 0;
    int m_shownTip = -1;
    qint64 m_tipShownAt = 0;
    qint64 m_shimmerStart = 0;
    bool m_started = false;
    TimerHandle m_tipTimer;
    TimerHandle m_frameTimer;
};

} // namespace orvane
