#pragma once

#include "app/ai/model/ai_context_usage_report.h"
#include "app/core/clock.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>

namespace orvane {

// The context window drawn as one thin track split into cells, each as wide
// as its segment's share of the tokens. Hovered, the cells draw apart and each
// names its segment in a tooltip.
class AiContextSegmentedBar : public QWidget {
    Q_OBJECT
public:
    explicit AiContextSegmentedBar(QWidget *parent = nullptr);

    // The space between cells while the pointer is over a bar.
    static double hoverGapFor();

    void setReport(const AiContextUsageReport &report);
    void setHiddenSegmentIds(const QSet<QString> &ids);
    void setBarHeight(double height);
    void setRadius(double radius);
    // Clamped to 0..4.
    void setGap(double gap);
    // Clamped to 0..12.
    void setVerticalInset(double inset);
    void setHovered(bool hovered);

    double gap() const { return m_gap; }
    double verticalInset() const { return m_verticalInset; }
    bool isHovered() const { return m_hovered; }

    // The segments drawn, in drawing order (largest first, hidden ids left out).
    QList<AiContextSegment> shownSegments() const;
    // Their cells in a bar `width` wide; empty when the track is drawn empty.
    QList<QRectF> cellRects(double width) const;
    double cornerRadius() const;

    // The cell tooltip shown after the pointer rested on a hovered bar; empty
    // while none is up.
    QString shownCellToolTip() const { return m_shownTip; }
    static constexpr qint64 toolTipRestMs = 150;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    AiContextUsageReport m_report;
    QSet<QString> m_hidden;
    double m_height = 8;
    double m_radius = 999;
    double m_gap = 0;
    double m_verticalInset = 4;
    bool m_hovered = false;
    TimerHandle m_restTimer;
    QString m_shownTip;

    void hideCellToolTip();
    int cellAt(double x) const;
};

} // namespace orvane
