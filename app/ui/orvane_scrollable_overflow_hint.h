#pragma once

#include "app/ui/frame_ticker.h"

#include <QColor>
#include <QMarginsF>
#include <QVariant>
#include <QWidget>

#include <memory>

class QScrollArea;

namespace orvane {

class OrvaneScrollController;
class OrvaneScrollEdgeFade;
class OrvaneScrollable;

// A self-contained vertical scroll area with edge fades and, while more
// content lies below, a hint bar pinned to the bottom ("Scroll for ...") that
// fades in and out over 180 ms and never takes the pointer.
class OrvaneScrollableOverflowHint : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 fadeMs = 180;

    OrvaneScrollableOverflowHint(QWidget *child, const QString &hintText, const QColor &barColor,
                                 const QVariant &contentKey = QVariant(), const QMarginsF &padding = QMarginsF(16, 14, 16, 14),
                                 QWidget *parent = nullptr);
    ~OrvaneScrollableOverflowHint() override;

    bool showHint() const { return m_showHint; }
    double hintOpacity() const { return m_opacity; }
    void setContentKey(const QVariant &key);
    OrvaneScrollController *scrollController() const { return m_controller; }
    QScrollArea *scrollArea() const { return m_area; }
    QWidget *hintBar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncHintVisibility();
    void scheduleHintSync();
    void animateTo(double target);

    OrvaneScrollController *m_controller;
    QScrollArea *m_area;
    OrvaneScrollable *m_scrollable;
    OrvaneScrollEdgeFade *m_fade;
    QWidget *m_bar;
    QVariant m_contentKey;
    bool m_showHint = false;
    double m_opacity = 0.0;
    double m_opacityFrom = 0.0;
    double m_opacityTarget = 0.0;
    std::unique_ptr<FrameTicker> m_ticker;
};

} // namespace orvane
