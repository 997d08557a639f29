#pragma once

#include "app/ide/ide_task_progress_helper.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace orvane {

// One snapshot of a long task: icon, title, detail, bar and percentage, all
// sized from the window so the card reads the same on any screen.
class IdeTaskProgressPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double minWidth = 400;
    static constexpr double maxWidth = 640;

    explicit IdeTaskProgressPanel(const IdeTaskProgressSnapshot &snapshot, QWidget *parent = nullptr);

    // 0.42 of the window's width, kept within 400 to 640.
    static double panelWidthFor(double windowWidth);
    static double iconSizeFor(double windowHeight) { return 0.024 * windowHeight; }

    void setSnapshot(const IdeTaskProgressSnapshot &snapshot);
    const IdeTaskProgressSnapshot &snapshot() const { return m_snapshot; }
    double iconSize() const { return m_iconSize; }
    QLabel *iconLabel() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }
    QLabel *percentLabel() const { return m_percent; }
    QProgressBar *bar() const { return m_bar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyMetrics();
    void renderIcon();
    QSizeF windowSize() const;

    IdeTaskProgressSnapshot m_snapshot;
    double m_iconSize = 0;
    double m_radius = 0;
    QPointer<QObject> m_watchedWindow;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_percent = nullptr;
    QProgressBar *m_bar = nullptr;
    QWidget *m_titleGap = nullptr;
    QWidget *m_detailGap = nullptr;
    QWidget *m_barGap = nullptr;
    QWidget *m_percentGap = nullptr;
};

} // namespace orvane
