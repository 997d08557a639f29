#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace orvane {

// A rounded, bordered toolbar pill: an icon always, the text when there is
// room for it, and a down arrow when a tap opens something and there is
// room for that too.
class AiComposerPill : public QWidget {
    Q_OBJECT
public:
    static constexpr double iconSize = 14;
    // Content widths below which the text, then the arrow, are left out.
    static constexpr double minTextWidth = 20;
    static constexpr double minArrowWidth = 36;
    static constexpr double horizontalPadding = 8;

    explicit AiComposerPill(const QString &icon, QWidget *parent = nullptr);

    // An empty handler leaves the pill without a tap action (and arrow).
    void setContent(const QString &text, const QString &toolTip, bool enabled, std::function<void()> onTap);

    QString text() const { return m_text; }
    QString toolTipText() const { return m_toolTip; }
    bool hasTapHandler() const { return bool(m_onTap); }
    double contentWidth() const;
    bool showsText() const;
    bool showsArrow() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_icon;
    QString m_text;
    QString m_toolTip;
    std::function<void()> m_onTap;
};

} // namespace orvane
