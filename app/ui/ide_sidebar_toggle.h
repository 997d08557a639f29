#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace orvane {

class IdePanelHeaderIconButton;

enum class IdeSidebarToggleSide { left, right };

// The painted glyph of a sidebar toggle: a rounded frame with the panel bar
// on its side.
class IdeSidebarToggleIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kColor = 0x99D5D2D0;
    explicit IdeSidebarToggleIcon(IdeSidebarToggleSide side, double size = 14.0, QWidget *parent = nullptr);

    IdeSidebarToggleSide side() const { return m_side; }
    // The filled bar's rectangle in a w by h box.
    static QRectF panelBarRect(IdeSidebarToggleSide side, const QSizeF &box);
    static QRectF frameRect(const QSizeF &box);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IdeSidebarToggleSide m_side;
    double m_size;
};

// The header button that shows or hides a side panel.
class IdeSidebarToggleButton : public QWidget {
    Q_OBJECT
public:
    IdeSidebarToggleButton(IdeSidebarToggleSide side, const QString &tooltip, std::function<void()> onPressed,
                           double extent = 28.0, QWidget *parent = nullptr);
    IdePanelHeaderIconButton *button() const { return m_button; }

private:
    IdePanelHeaderIconButton *m_button;
};

} // namespace orvane
