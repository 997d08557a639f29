/*
 * Shows a focused editor over the caller's controller and turns each simulated key or wheel step
 * into Qt events sent straight to its code field. Each of these calls ends by running the event
 * loop, so a timing around it covers the work the events queued as well. The constructor does the
 * same, so the first measured event meets a window already shown. An application object must exist
 * beforehand, and the controller, passed on by address, must outlive this object.
 */
#pragma once

// The editor view alone in a 1280x800 window, driven by events delivered to
// its leaf widget: what the widget benchmarks type and scroll into.

#include "scrivet/core/scrivet_controller.h"
#include "scrivet/core/undo_redo_controller.h"
#include "scrivet/highlight/lexer_highlight_engine.h"
#include "scrivet/view/code_field.h"
#include "scrivet/view/scrivet.h"
#include "scrivet/view/scrivet_scroll_controller.h"
#include "scrivet/view/scrivet_style_records.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

#include <memory>

namespace orvane::bench {

constexpr int kWidgetBenchWidth = 1280;
constexpr int kWidgetBenchHeight = 800;

struct WidgetBenchView {
    WidgetBenchView(ScrivetController &controller, bool wrap)
    {
        theme = std::make_shared<HighlightTheme>();
        HighlightStyle root;
        root.color = QColor(0x20, 0x20, 0x20);
        root.background = QColor(0xFA, 0xFA, 0xFA);
        (*theme)[QStringLiteral("root")] = root;
        ScrivetConfiguration config;
        config.controller = &controller;
        config.undoController = &undo;
        config.editorTheme = theme;
        config.engines = LexerHighlightEngine::factory();
        config.textStyle.fontFamily = QStringLiteral("DejaVu Sans Mono");
        config.vscrollController = &vscroll;
        config.hscrollController = &hscroll;
        config.lineWrap = wrap;
        config.gutterStyle = std::make_shared<const GutterStyle>();
        config.scrollbarDecoration = std::make_shared<const ScrollbarDecoration>();
        window = std::make_unique<QWidget>();
        window->resize(kWidgetBenchWidth, kWidgetBenchHeight);
        // The window is the parent and deletes the view, which is why the member is a plain
        // pointer.
        view = new Scrivet(config, window.get());
        view->setGeometry(0, 0, kWidgetBenchWidth, kWidgetBenchHeight);
        window->show();
        // A widget gets keyboard focus only in an active window, so activation comes before
        // setFocus.
        QApplication::setActiveWindow(window.get());
        view->codeField()->setFocus(Qt::OtherFocusReason);
        settle();
    }
    // Delivers what the event asked for: the layout and the repaint.
    void settle() { QApplication::processEvents(); }
    // Positive values scroll down, hence the minus signs. The angle takes 120 units per 40 pixels:
    // 100 pixels send a pixel delta of -100 and an angle delta of -300.
    void wheelPixels(double pixels)
    {
        CodeField *field = view->codeField();
        const QPointF at(field->width() / 2.0, field->height() / 2.0);
        QWheelEvent wheel(at, field->mapToGlobal(at), QPoint(0, -qRound(pixels)), QPoint(0, -qRound(pixels / 40 * 120)),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &wheel);
        settle();
    }
    // Leaves the pixel delta empty, so only the angle counts, at 40 units a line: 3 lines give
    // -120, one wheel notch.
    void wheelLines(int lines)
    {
        CodeField *field = view->codeField();
        const QPointF at(field->width() / 2.0, field->height() / 2.0);
        QWheelEvent wheel(at, field->mapToGlobal(at), QPoint(), QPoint(0, -120 * lines / 3), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(field, &wheel);
        settle();
    }
    void key(int key, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(view->codeField(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(view->codeField(), &release);
        settle();
    }

    // Declared before the window, so destroyed after it: the view was given the addresses of these
    // three.
    UndoRedoController undo;
    ScrivetScrollController vscroll;
    ScrivetScrollController hscroll;
    std::shared_ptr<HighlightTheme> theme;
    std::unique_ptr<QWidget> window;
    Scrivet *view = nullptr;
};

} // namespace orvane::bench
