#pragma once

#include <QWidget>

namespace orvane {

class IdeSessionSplitLayout;

// The design surface as the workbench shell sees it: one instance for the
// page's life, handed the AI panel while it is shown and a filler while the
// development layout is.
class ProjectEditorDesignSurface : public QWidget {
    Q_OBJECT
public:
    explicit ProjectEditorDesignSurface(QWidget *parent = nullptr) : QWidget(parent) {}

    // layout is none and aiSide a filler while the surface is hidden; the
    // surface takes aiSide over and hands back what it held before (none
    // the first time), so that the shell can place it elsewhere.
    virtual QWidget *attach(IdeSessionSplitLayout *layout, QWidget *aiSide) = 0;
    // Off: animations stopped and pointer input ignored.
    virtual void setActive(bool active) = 0;
    virtual bool isActive() const = 0;
};

} // namespace orvane
