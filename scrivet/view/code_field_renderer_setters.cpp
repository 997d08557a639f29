/*
 * Applies changed view settings to the renderer and drops the cached results that depend on them.
 * Each public setter returns early when its value is unchanged, so the view can push its whole
 * configuration on every build. Changes that move text request layout and paint, purely visual
 * ones request paint alone, and theme and text style changes share one update after the frame.
 */
#include "scrivet/core/scrivet_host.h"
#include "scrivet/view/code_field_renderer.h"
#include "scrivet/view/scrivet_style_records.h"

namespace orvane {

// Themes are compared by pointer, so editing a theme in place goes unnoticed and a change must
// arrive as a new object. Contents are compared just for the first one; a null theme is ignored.
void CodeFieldRenderer::setEditorTheme(std::shared_ptr<const HighlightTheme> theme)
{
    if (!theme || theme == _editorTheme)
        return;
    // The first theme object the view hands over is the one the renderer
    // was built with: adopting it costs nothing.
    if (!_editorTheme && *theme == _config.editorTheme) {
        _editorTheme = std::move(theme);
        return;
    }
    _editorTheme = std::move(theme);
    _config.editorTheme = *_editorTheme;
    _createSyntaxHighlighter();
    _paragraphCache.clear();
    _bracketMatchCache.clear();
    _scheduleAppearanceVisualUpdate();
}

void CodeFieldRenderer::setLanguage(std::shared_ptr<const HighlightGrammar> language)
{
    if (language == _config.language)
        return;
    _config.language = std::move(language);
    _createSyntaxHighlighter();
    _paragraphCache.clear();
    _bracketMatchCache.clear();
    _markNeedsLayout();
    _markNeedsPaint();
}

void CodeFieldRenderer::setTextStyle(const CodeFieldTextStyle &style)
{
    if (style == _config.textStyle)
        return;
    // The style is stored before the steps below, which rebuild everything measured with the old
    // font: widths, heights, paragraphs and the layout map.
    _config.textStyle = style;
    // Metrics take the theme's root colour when the style has none.
    _computeTextMetrics();
    _gutterPadding = _fontSize;
    _gutterWidth = enableGutter ? 72 : 0;
    _createSyntaxHighlighter();
    _lineWidthCache.clear();
    _lineTextCache.clear();
    _clearWrapDependentCaches();
    // The old maximum was measured in the old font and could exceed any line in the new one.
    _maxLineWidth = 0;
    _hasContentMetrics = false;
    _contentHeightExact = false;
    _rebuildLayoutMap();
    _scheduleAppearanceVisualUpdate();
}

void CodeFieldRenderer::setInnerPadding(const QMarginsF &padding)
{
    if (padding == innerPadding)
        return;
    innerPadding = padding;
    _config.innerPadding = padding;
    _markNeedsLayout();
    _markNeedsPaint();
}

// Read-only state changes no geometry, so a repaint is enough.
void CodeFieldRenderer::setReadOnly(bool readOnly)
{
    if (readOnly == _config.readOnly)
        return;
    _config.readOnly = readOnly;
    _markNeedsPaint();
}

void CodeFieldRenderer::setLineWrap(bool wrap)
{
    if (wrap == lineWrap)
        return;
    lineWrap = wrap;
    _config.lineWrap = wrap;
    // Widths and texts of lines do not depend on wrapping; heights do.
    _clearWrapDependentCaches();
    if (!wrap)
        _rebuildLayoutMap();
    _markNeedsLayout();
    _markNeedsPaint();
}

void CodeFieldRenderer::setEnableFolding(bool enable)
{
    if (enable == enableFolding)
        return;
    enableFolding = enable;
    _config.enableFolding = enable;
    _markNeedsLayout();
    _markNeedsPaint();
}

void CodeFieldRenderer::setEnableGuideLines(bool enable)
{
    if (enable == _config.enableGuideLines)
        return;
    _config.enableGuideLines = enable;
    _markNeedsPaint();
}

void CodeFieldRenderer::setColumnRulerColumns(const QList<int> &columns)
{
    if (columns == columnRulerColumns)
        return;
    columnRulerColumns = columns;
    _config.columnRulerColumns = columns;
    _markNeedsPaint();
}

void CodeFieldRenderer::setEnableGutter(bool enable)
{
    if (enable == enableGutter)
        return;
    enableGutter = enable;
    _config.enableGutter = enable;
    // The text starts at the gutter's right edge, so a width going from 72 to 0 moves every line
    // and needs layout as well as paint.
    _gutterWidth = enable ? 72 : 0;
    _markNeedsLayout();
    _markNeedsPaint();
}

void CodeFieldRenderer::setGutterStyle(std::shared_ptr<const GutterStyle> style)
{
    if (style == _gutterStyle)
        return;
    _gutterStyle = std::move(style);
    _markNeedsPaint();
}

void CodeFieldRenderer::setSelectionStyle(std::shared_ptr<const CodeSelectionStyle> style)
{
    if (style == _selectionStyle)
        return;
    _selectionStyle = std::move(style);
    // A null style is stored, but the caret keeps its last colour.
    if (_selectionStyle) {
        _caretPainter = _selectionStyle->caretColor;
        _config.caretColor = _selectionStyle->caretColor;
    }
    _markNeedsPaint();
}

// Used for wrap and font changes alike. Line widths and texts are left alone here, so
// `setTextStyle` clears those itself.
void CodeFieldRenderer::_clearWrapDependentCaches()
{
    _paragraphCache.clear();
    _lineHeightCache.clear();
    _bracketMatchCache.clear();
    _indentGuideCache.clear();
    _lineYOffsetCache.clear();
    _caretInfoCache.clear();
    _indentLevelCache.clear();
    // No real offset is negative, so -1 forces the next caret lookup to compute afresh.
    _caretMemoOffset = -1;
    _resetWrappedHeights();
}

// Merges requests: a new theme and a new text style in one build queue a single callback. Nothing
// is queued while detached or without a lifetime object.
void CodeFieldRenderer::_scheduleAppearanceVisualUpdate()
{
    if (_appearanceUpdateScheduled || !_attached || !_lifetime)
        return;
    _appearanceUpdateScheduled = true;
    ScrivetHost::afterFrame(_lifetime.get(), [this] {
        // Cleared before the attachment test, so a callback that finds the renderer detached does
        // not block later requests.
        _appearanceUpdateScheduled = false;
        if (!_attached)
            return;
        _markNeedsLayout();
        _markNeedsPaint();
    });
}

} // namespace orvane
