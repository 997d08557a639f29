/*
 * Places the theme tiles by hand in one to three columns and keeps the selected one marked. A
 * tile's callback runs pick, which marks the tile and hands the theme to the settings controller;
 * the controller's change signal makes the grid read the id again, so changes made elsewhere show
 * too.
 */
#include "app/ide/ide_settings_theme_grid.h"

#include "app/ide/controller_ide_settings.h"
#include "app/ide/editor/code_editor_themes.h"
#include "app/ide/ide_settings_theme_tile.h"

#include <QResizeEvent>

#include <algorithm>

namespace orvane {

IdeSettingsThemeGrid::IdeSettingsThemeGrid(ControllerIdeSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_selected(settings.codeEditorThemeId())
{
    setObjectName(QStringLiteral("ideSettingsThemeGrid"));
    for (const CodeEditorThemePalette &palette : CodeEditorThemes::all()) {
        // Copied so that the callback owns its id and does not refer to the loop's palette.
        const CodeEditorThemeId theme = palette.id;
        auto *tile = new IdeSettingsThemeTile(palette, [this, theme] { pick(theme); }, this);
        m_tiles.append(tile);
    }
    // Passing this as the context ends the connection with the grid, so the lambda cannot run on a
    // destroyed one.
    connect(&m_settings, &ChangeNotifier::changed, this, [this] {
        m_selected = m_settings.codeEditorThemeId();
        showSelection();
    });
    showSelection();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask a widget like this for heightForWidth only when its size policy has this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int IdeSettingsThemeGrid::columnsFor(int availableWidth)
{
    // The added gap makes up for the last column having none after it. A sum of 379 gives one
    // column, 380 two, 570 or more three. The lower bound of 1 also keeps heightForWidth from
    // dividing by zero.
    return std::clamp((availableWidth + tileGap) / 190, 1, 3);
}

IdeSettingsThemeTile *IdeSettingsThemeGrid::tileFor(CodeEditorThemeId theme) const
{
    for (IdeSettingsThemeTile *tile : m_tiles)
        if (tile->theme() == theme)
            return tile;
    return nullptr;
}

int IdeSettingsThemeGrid::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // Rounds up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows. With no tiles there are 0 rows,
    // and the max below keeps the height at 0.
    const int rows = (int(m_tiles.size()) + columns - 1) / columns;
    return rows * tileHeight + std::max(0, rows - 1) * tileGap;
}

QSize IdeSettingsThemeGrid::sizeHint() const { return QSize(560, heightForWidth(560)); }

void IdeSettingsThemeGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTiles();
}

void IdeSettingsThemeGrid::placeTiles()
{
    const int columns = this->columns();
    // Kept fractional, with each edge computed from the column index, so rounding does not add up
    // across a row.
    const double tileWidth = (width() - tileGap * (columns - 1)) / double(columns);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int column = i % columns;
        const int row = i / columns;
        const int left = int(column * (tileWidth + tileGap));
        const int right = int((column + 1) * (tileWidth + tileGap) - tileGap);
        m_tiles[i]->setGeometry(left, row * (tileHeight + tileGap), right - left, tileHeight);
    }
}

void IdeSettingsThemeGrid::pick(CodeEditorThemeId theme)
{
    // The tile shows the pick at once; the controller tells everyone else
    // after the frame and saves later.
    m_selected = theme;
    showSelection();
    m_settings.setCodeEditorTheme(theme);
}

// Goes over all tiles, so the former selection is cleared in the same pass.
void IdeSettingsThemeGrid::showSelection()
{
    for (IdeSettingsThemeTile *tile : m_tiles)
        tile->setSelected(tile->theme() == m_selected);
}

} // namespace orvane
