#pragma once

#include "app/ide/workbench/project_editor_design_surface.h"

#include <QPointer>

namespace orvane {

class IdeTwoPaneSplit;

// A design surface as a split of a canvas slot and the AI panel, the AI on
// the side the zone order puts it. The slot shows `content` when one is
// given; the design workbench gives its board.
class DesignSplitSurface : public ProjectEditorDesignSurface {
    Q_OBJECT
public:
    DesignSplitSurface(bool aiOnLeft, QWidget *content = nullptr, QWidget *parent = nullptr);

    QWidget *attach(IdeSessionSplitLayout *layout, QWidget *aiSide) override;
    void setActive(bool active) override;
    bool isActive() const override { return m_active; }

    QWidget *canvas() const { return m_canvas; }
    QWidget *aiSide() const { return m_aiSide; }
    IdeTwoPaneSplit *split() const { return m_split; }
    bool aiOnLeft() const { return m_aiOnLeft; }

private:
    void rebuildSplit(IdeSessionSplitLayout *layout);

    bool m_aiOnLeft = false;
    bool m_active = false;
    QWidget *m_canvas = nullptr;
    QPointer<QWidget> m_aiSide;
    IdeTwoPaneSplit *m_split = nullptr;
};

} // namespace orvane
