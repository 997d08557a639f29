#pragma once

#include "app/ide/editor/code_editor_theme_palette.h"

#include <QWidget>

#include <functional>

namespace orvane {

// One theme of the settings' theme grid: a preview swatch of code in the
// palette's colours and the palette's name; the selected one is outlined in
// the accent colour with a check mark.
class IdeSettingsThemeTile : public QWidget {
    Q_OBJECT
public:
    IdeSettingsThemeTile(const CodeEditorThemePalette &palette, std::function<void()> onTap, QWidget *parent = nullptr);

    CodeEditorThemeId theme() const { return m_palette.id; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintSwatch(QPainter &painter, const QRectF &box) const;

    const CodeEditorThemePalette &m_palette;
    std::function<void()> m_onTap;
    bool m_selected = false;
    bool m_hovered = false;
};

} // namespace orvane
