/*
 * Builds a real editor view for tests in two stages: SetUp fills a configuration that points at
 * the fixture's controller, undo and scroll objects, and makeView then places a Scrivet with that
 * configuration in a shown window. A test can change config between the two stages, which is how
 * it picks read-only mode, line wrap or a file path. Tests then advance the fake clock and pump
 * AfterFrame to let timed and deferred work happen.
 */
#pragma once

#include "app/core/after_frame.h"
#include "scrivet/highlight/lexer_highlight_engine.h"
#include "scrivet/view/code_field.h"
#include "scrivet/view/scrivet.h"
#include "scrivet/view/scrivet_animation_controller.h"
#include "scrivet/view/scrivet_scroll_controller.h"
#include "tests/scrivet/controller_harness.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace orvane::test {

// A Scrivet over a real controller in a shown, active 1200x800 window, on
// the fake clock; after-frame work runs when the test pumps it.
class ScrivetViewHarness : public ControllerHarness {
protected:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 800;

    void SetUp() override
    {
        ControllerHarness::SetUp();
        theme = std::make_shared<HighlightTheme>();
        HighlightStyle root;
        root.color = QColor(0x20, 0x20, 0x20);
        root.background = QColor(0xFA, 0xFA, 0xFA);
        (*theme)[QStringLiteral("root")] = root;
        config.controller = controller.get();
        config.undoController = &undo;
        config.editorTheme = theme;
        config.engines = LexerHighlightEngine::factory();
        config.textStyle.fontFamily = QStringLiteral("DejaVu Sans Mono");
        config.vscrollController = &vscroll;
        config.hscrollController = &hscroll;
        config.gutterStyle = std::make_shared<const GutterStyle>();
        config.selectionStyle = std::make_shared<const CodeSelectionStyle>(CodeSelectionStyle{QColor(255, 0, 0), Qt::transparent});
        config.scrollbarDecoration = std::make_shared<const ScrollbarDecoration>();
    }
    void TearDown() override
    {
        // The view goes first, while the controller and undo objects its configuration points to
        // still exist. The pump then runs deferred work before the base fixture is torn down.
        window.reset();
        AfterFrame::pump();
        ControllerHarness::TearDown();
    }

    // May be called again in one test after window.reset(). The view is a child of the window, so
    // the view pointer dangles from that reset until the next call.
    void makeView(const QString &text, qint64 caret = 0)
    {
        setDocument(text, caret);
        window = std::make_unique<QWidget>();
        window->resize(kWidth, kHeight);
        view = new Scrivet(config, window.get());
        view->setGeometry(0, 0, kWidth, kHeight);
        window->show();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowExposed(window.get());
        AfterFrame::pump();
    }
    void focusView()
    {
        view->codeField()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(view->codeField()->hasFocus());
    }
    static QString numberedLines(int count)
    {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << QStringLiteral("line %1").arg(i);
        return lines.join(QLatin1Char('\n'));
    }
    double blink() const { return view->caretBlinkController().value(); }
    CodeFieldRenderer &renderer() const { return *view->renderer(); }

    std::shared_ptr<HighlightTheme> theme;
    ScrivetConfiguration config;
    ScrivetScrollController vscroll;
    ScrivetScrollController hscroll;
    std::unique_ptr<QWidget> window;
    Scrivet *view = nullptr;
};

} // namespace orvane::test
