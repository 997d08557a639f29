#pragma once

#include "app/ai/blocks/ai_step_icon_painter.h"
#include "app/ai/model/ai_status_step.h"
#include "app/ui/orvane_paint_cache.h"

#include <QList>
#include <QRgb>
#include <QStringList>
#include <QWidget>

#include <array>
#include <vector>

namespace orvane {

class OrvaneBusyMark;

// The rows of a to-do card, painted by one widget: a run can have a
// thousand steps, and a widget per row would cost whole frames to lay out.
// Only the marks of active steps while streaming are widgets (they shimmer).
class AiStatusStepRowsWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowGap = 6;
    static constexpr int kIconGap = 8;
    static constexpr double kLineHeight = 1.35;

    // What one row shows.
    struct ShownRow {
        QString text;
        AiStepIconKind icon = AiStepIconKind::pending;
        QRgb color = 0;
        bool struckThrough = false;
    };

    AiStatusStepRowsWidget(const QList<AiStatusStep> &steps, bool streaming, QWidget *parent = nullptr);

    void setSteps(const QList<AiStatusStep> &steps, bool streaming);
    QList<ShownRow> shownRows() const;
    int busyMarkCount() const { return int(m_busyMarks.size()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct RowLayout {
        double top = 0;
        double height = 0;
        QStringList lines;
    };

    static ShownRow rowFor(const AiStatusStep &step, bool streaming);
    const std::vector<RowLayout> &layoutFor(int width) const;
    QFont rowFont() const;
    double lineBox() const;
    void invalidate();
    void placeBusyMarks();
    void paintRows(QPainter &painter, const QRect &dirty) const;

    QList<ShownRow> m_rows;
    std::vector<OrvaneBusyMark *> m_busyMarks;
    // Layouts for the last widths asked: the card's layout asks at its
    // natural width as well as at the width it has.
    struct Laid {
        int width = -1;
        std::vector<RowLayout> rows;
    };
    mutable std::array<Laid, 2> m_laid;
    mutable size_t m_nextLaid = 0;
    // A card of usual length is painted once and then copied: a transcript
    // repaints every visible card on each frame of a scroll, and its text
    // costs tens of microseconds a line. A long list paints what is dirty.
    static constexpr int kMaxCachedHeight = 1536;
    OrvanePaintCache m_painted;
};

} // namespace orvane
