/*
 * Shows a canvas slot and an AI panel side by side in a split that is replaced on every attach().
 * The canvas is created once and kept, while the AI panel comes from the caller and may be
 * swapped. rebuildSplit() moves both out of the old split before deleting it, then builds a new
 * one around them. The surface starts inactive and hidden until setActive(true).
 */
#include "app/ide/workbench/design_split_surface.h"

#include "app/ide/workbench/ide_two_pane_split.h"

#include <QVBoxLayout>

namespace orvane {

DesignSplitSurface::DesignSplitSurface(bool aiOnLeft, QWidget *content, QWidget *parent)
    : ProjectEditorDesignSurface(parent), m_aiOnLeft(aiOnLeft)
{
    setObjectName(QStringLiteral("design_surface"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("design_canvas_slot"));
    if (content) {
        auto *slot = new QVBoxLayout(m_canvas);
        slot->setContentsMargins(0, 0, 0, 0);
        slot->addWidget(content);
    }
    setActive(false);
}

// Returns the panel that was displaced, hidden and without a parent, so the caller has to take
// charge of it. Attaching the same panel again returns null but still rebuilds the split.
QWidget *DesignSplitSurface::attach(IdeSessionSplitLayout *layout, QWidget *aiSide)
{
    QWidget *previous = m_aiSide;
    // Out of the split before it goes, or it would go with it.
    if (previous && previous != aiSide) {
        previous->hide();
        previous->setParent(nullptr);
    }
    m_aiSide = aiSide;
    rebuildSplit(layout);
    return previous != aiSide ? previous : nullptr;
}

void DesignSplitSurface::rebuildSplit(IdeSessionSplitLayout *layout)
{
    // The panes outlive the split: take them out before it goes.
    m_canvas->setParent(this);
    m_canvas->hide();
    if (m_aiSide) {
        m_aiSide->setParent(this);
        m_aiSide->hide();
    }
    delete m_split;
    QWidget *canvas = m_canvas;
    // The split fetches its panes through callbacks, and the guarded pointer makes them return
    // null if the widget has been destroyed in the meantime.
    QPointer<QWidget> ai = m_aiSide;
    const auto paneOf = [](QPointer<QWidget> widget) { return [widget]() -> QWidget * { return widget.data(); }; };
    m_split = m_aiOnLeft ? new IdeTwoPaneSplit(paneOf(ai), paneOf(canvas), this)
                         : new IdeTwoPaneSplit(paneOf(canvas), paneOf(ai), this);
    // The sized pane is the AI side, index 0 on the left or 1 on the right.
    m_split->setSizedPane(m_aiOnLeft ? 0 : 1);
    m_split->setDefaultFraction(0.25);
    m_split->setResizePolicy(IdeSplitResizePolicy::flexLeading);
    if (layout) {
        m_split->setSharedLayout(layout);
        m_split->setRole(m_aiOnLeft ? IdeSessionSplitRole::editorTrailing : IdeSessionSplitRole::editorAssistant);
        m_split->setExplorerCollapsed(true);
    }
    // The cast holds because the constructor installs a QVBoxLayout. `this->` is needed because
    // the parameter has the same name as the member function.
    static_cast<QVBoxLayout *>(this->layout())->addWidget(m_split);
}

void DesignSplitSurface::setActive(bool active)
{
    m_active = active;
    // Hidden, the surface takes no pointer input; it has no animations of
    // its own to stop.
    setAttribute(Qt::WA_TransparentForMouseEvents, !active);
    setVisible(active);
}

} // namespace orvane
