#pragma once

#include <QGraphicsEffect>
#include <QPainter>
#include <QPixmap>

#include <functional>
#include <optional>

namespace orvane {

// Draws its widget through a mask: the widget is rendered to a picture, the
// mask is painted over it with the given composition mode, and the result is
// drawn. A mask painter that paints nothing leaves the widget unchanged.
//
// A mask that moves on every frame (a shimmer) would render the widget on
// every frame too. With a source key, the picture is kept while the key, the
// widget's size and the device's pixel ratio stay the same, and only the mask
// is painted again; the key must change with everything the widget shows.
class CompositeMaskEffect final : public QGraphicsEffect {
public:
    using MaskPainter = std::function<void(QPainter &painter, const QSizeF &size)>;
    // What the widget shows, as a number; none when it cannot tell.
    using SourceKey = std::function<std::optional<size_t>()>;

    CompositeMaskEffect(QPainter::CompositionMode mode, MaskPainter mask, SourceKey sourceKey = {})
        : m_mode(mode), m_mask(std::move(mask)), m_sourceKey(std::move(sourceKey))
    {
    }

protected:
    void draw(QPainter *painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    QPainter::CompositionMode m_mode;
    MaskPainter m_mask;
    SourceKey m_sourceKey;
    // The widget's last picture and what it was made for.
    QPixmap m_source;
    QPoint m_sourceOffset;
    std::optional<size_t> m_sourceFor;
    qreal m_sourceRatio = 0;
};

} // namespace orvane
