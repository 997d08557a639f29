#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace orvane {

// The inside of a top-bar button: an icon and, unless left out, a label
// beside it, both in one colour.
class IdeToolbarGlyphLabel : public QWidget {
    Q_OBJECT
public:
    IdeToolbarGlyphLabel(QString icon, QString label, QColor color, double labelSize = 12, double iconSize = 16,
                         QWidget *parent = nullptr);

    QString icon() const { return m_icon; }
    QString label() const { return m_label; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QString m_label;
    QColor m_color;
    double m_labelSize;
    double m_iconSize;
};

} // namespace orvane
