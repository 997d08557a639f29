#pragma once

#include "app/ide/workbench/ide_user_config_model.h"

#include <QList>
#include <QWidget>

namespace orvane {

class ControllerIdeSettings;
class IdeSettingsThemeTile;

// The editor-theme section: one tile per palette, as many columns as fit
// (one to three), and a tap picks the theme.
class IdeSettingsThemeGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int tileGap = 10;
    static constexpr int tileHeight = 96;

    explicit IdeSettingsThemeGrid(ControllerIdeSettings &settings, QWidget *parent = nullptr);

    // floor((width + 10) / 190), clamped to 1..3.
    static int columnsFor(int availableWidth);
    int columns() const { return columnsFor(width()); }
    CodeEditorThemeId shownTheme() const { return m_selected; }
    IdeSettingsThemeTile *tileFor(CodeEditorThemeId theme) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void pick(CodeEditorThemeId theme);
    void showSelection();
    void placeTiles();

    ControllerIdeSettings &m_settings;
    CodeEditorThemeId m_selected;
    QList<IdeSettingsThemeTile *> m_tiles;
};

} // namespace orvane
