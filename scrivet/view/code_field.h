#pragma once

#include "scrivet/view/code_field_renderer.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace orvane {

class Scrivet;

// The editor's leaf widget: it fills the editing area, hosts the render
// object and hands it layout, paint and input. The view owns everything else.
class CodeField : public QWidget {
public:
    CodeField(Scrivet *view, CodeFieldRenderer::References refs, CodeFieldRendererConfig config);
    ~CodeField() override;

    CodeFieldRenderer &renderer() const { return *m_renderer; }
    // Lays the render object out when it asks for it and tells both scroll
    // controllers the content's extent.
    void layoutIfNeeded();
    // Key handling of the view: returns whether the key is consumed. Asked
    // for shortcut overrides too, so window shortcuts only see what the
    // editor leaves.
    void setKeyHandler(std::function<bool(QKeyEvent *, bool dryRun)> handler) { m_keyHandler = std::move(handler); }
    // Puts the key handler in front of every other filter on this widget
    // (the text-input connection's included), so the editor's keys win
    // over typed text while, say, the suggestion list takes Enter.
    void raiseKeyFilter() { installEventFilter(this); }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void publishScrollExtents();
    // Hands Qt only what the render object dirtied, moving the pixels of a
    // scroll instead of painting them again.
    void scheduleRepaint();
    void updateCursorShape();

    Scrivet *m_view;
    std::unique_ptr<CodeFieldRenderer> m_renderer;
    std::function<bool(QKeyEvent *, bool)> m_keyHandler;
};

} // namespace orvane
