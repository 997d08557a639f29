/*
 * Builds a renderer over a controller and paints it into an image, with scroll, focus, blink and
 * view size held in the fixture. The renderer gets pointers and callbacks to that state, so a test
 * can change it between paints without building again; the theme and the wrap flag go in only when
 * the renderer is built. The usual order is makeRenderer, a change of state, paintImage, then a
 * look at the renderer's stats.
 */
#pragma once

#include "scrivet/highlight/lexer_highlight_engine.h"
#include "scrivet/view/code_field_renderer.h"
#include "scrivet/view/scrivet_animation_value.h"
#include "scrivet/view/scrivet_scroll_controller.h"
#include "tests/scrivet/controller_harness.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace orvane::test {

// A real controller and the editor's render object over it, in a 1280x800
// view with the library's own scroll controllers, a focus flag and a blink
// value the test sets.
class RendererHarness : public ControllerHarness {
protected:
    static constexpr double kViewWidth = 1280;
    static constexpr double kViewHeight = 800;

    void TearDown() override
    {
        // The renderer was given the controller as a raw pointer, so it goes before the base class
        // tears its own state down.
        renderer.reset();
        ControllerHarness::TearDown();
    }

    void makeRenderer(const QString &text, bool wrap = false, QSizeF view = QSizeF(kViewWidth, kViewHeight),
                      qint64 caret = 0)
    {
        setDocument(text, caret);
        buildRenderer(wrap, view);
    }
    // A renderer over the controller as it stands, its flags included.
    void buildRenderer(bool wrap = false, QSizeF view = QSizeF(kViewWidth, kViewHeight))
    {
        viewSize = view;
        // The content height is unknown before layout, so a huge extent stands in; the vertical
        // one is corrected below, the horizontal one stays.
        vscroll.attach(view.height(), 1e9);
        hscroll.attach(view.width(), 1e9);
        CodeFieldRendererConfig config;
        config.lineWrap = wrap;
        config.engines = LexerHighlightEngine::factory();
        config.editorTheme = theme;
        config.caretColor = QColor(255, 0, 0);
        CodeFieldRenderer::References refs;
        refs.controller = controller.get();
        refs.vscrollController = &vscroll;
        refs.hscrollController = &hscroll;
        refs.hasFocus = [this] { return focused; };
        refs.caretBlinkController = &blink;
        refs.lineHighlightController = &flash;
        refs.viewSize = [this] { return viewSize; };
        // The new renderer is constructed before the assignment destroys an old one, so both exist
        // for a moment unless the test has reset it.
        renderer = std::make_unique<CodeFieldRenderer>(refs, config);
        renderer->performLayout();
        // Needs the layout just done. Content 1000 high in a view of 800 can scroll 200; shorter
        // content gives 0.
        vscroll.setMaxScrollExtent(std::max(0.0, renderer->size().height() - view.height()));
    }

    static QString numberedLines(int count, const QString &prefix = QStringLiteral("line "))
    {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << prefix + QString::number(i);
        return lines.join(QLatin1Char('\n'));
    }

    // What a rebuild of the layout map from the document would hold.
    void expectMapMatchesDocument(const char *where)
    {
        const LayoutMap &map = renderer->layoutMap();
        const qint64 n = controller->lineCount();
        // A failed ASSERT returns from this helper only; a caller that loops has to check
        // HasFatalFailure itself.
        ASSERT_EQ(map.count(), n) << where;
        for (qint64 line = 0; line < n; ++line) {
            // A fold hides the lines after its header up to and including its end: 2 to 5 hides 3,
            // 4 and 5.
            bool hidden = false;
            for (const auto &[start, range] : controller->foldings())
                if (range && range->isFolded && range->startLine < line && line <= range->endLine)
                    hidden = true;
            const LayoutMap::Entry entry = map.entry(quint64(line));
            // Lengths are in UTF-16 units, so an emoji outside the basic plane counts 2.
            ASSERT_EQ(entry.length, quint64(controller->getLineText(line).size())) << where << " line " << line;
            ASSERT_EQ(entry.folded, hidden) << where << " line " << line;
            // A hidden line keeps its full height in its entry; only the flag tells it apart.
            ASSERT_FLOAT_EQ(entry.height, float(renderer->lineHeight())) << where << " line " << line;
        }
    }

    QImage paintImage(const QRegion &region = QRegion())
    {
        if (renderer->needsLayout())
            renderer->performLayout();
        QImage image(int(viewSize.width()), int(viewSize.height()), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer->paint(painter, QPointF(0, 0), region);
        // The painter has to finish before the image it draws on is handed out.
        painter.end();
        return image;
    }

    ScrivetScrollController vscroll;
    ScrivetScrollController hscroll;
    ScrivetAnimationValue blink{1.0};
    ScrivetAnimationValue flash{0.0};
    bool focused = true;
    QSizeF viewSize{kViewWidth, kViewHeight};
    HighlightTheme theme;
    // Declared last and so destroyed first, before the scroll controllers and animation values it
    // points to.
    std::unique_ptr<CodeFieldRenderer> renderer;
};

} // namespace orvane::test
