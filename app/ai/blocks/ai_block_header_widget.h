#pragma once

#include "app/ai/blocks/ai_tap_row_widget.h"
#include "app/ui/orvane_paint_cache.h"

#include <QFont>
#include <QMargins>
#include <QRgb>
#include <QString>

namespace orvane {

// The header row of a work-log block, painted by one widget: an optional
// icon, a one-line title cut with "…", an optional subtitle line under it
// and a disclosure chevron after the title. Headers stand on every reply of
// a transcript, so they cost one widget each.
class AiBlockHeaderWidget : public AiTapRowWidget {
    Q_OBJECT
public:
    enum class Chevron { none, right, down, up };

    struct Look {
        QFont titleFont;
        QRgb titleColor = 0;
        QFont subtitleFont;
        QRgb subtitleColor = 0;
        // An icon of the kit's icon font in front of the title; none when empty.
        QString iconName;
        QRgb iconColor = 0;
        int iconSize = 14;
        int chevronSize = 14;
        QRgb chevronColor = 0;
        // The chevron stands at the right edge instead of after the title.
        bool chevronAtEnd = false;
        QMargins padding;
    };

    explicit AiBlockHeaderWidget(const Look &look, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    const QString &title() const { return m_title; }
    // An empty subtitle takes no room.
    void setSubtitle(const QString &subtitle);
    const QString &subtitle() const { return m_subtitle; }
    void setChevron(Chevron chevron);
    Chevron chevron() const { return m_chevron; }
    // The title as it fits at the current width.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void paintHeader(QPainter &painter) const;
    void forgetPainted();
    int leadingWidth() const;
    int chevronWidth() const;
    QRect titleRect() const;

    Look m_look;
    int m_titleHeight;
    int m_subtitleHeight;
    QString m_title;
    QString m_subtitle;
    Chevron m_chevron = Chevron::none;
    mutable int m_titleAdvance = -1;
    // The title as cut for the room it had when last painted.
    mutable int m_elidedRoom = -1;
    mutable QString m_elided;
    // The painted header: a transcript paints every visible header on every
    // frame of a scroll, and shaping the text each time cost more than the
    // rest of the row.
    OrvanePaintCache m_painted;
};

} // namespace orvane
