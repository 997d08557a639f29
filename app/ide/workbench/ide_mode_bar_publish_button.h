#pragma once

#include "app/project/project_model.h"

#include <QWidget>

namespace orvane {

class OrvaneToolbarSegmentButton;

// Publish in the top bar: the owner opens the publish view; anyone else
// sees it dimmed, disabled, and told whom to ask.
class IdeModeBarPublishButton : public QWidget {
    Q_OBJECT
public:
    IdeModeBarPublishButton(ProjectModel project, bool compact, QWidget *parent = nullptr);

    OrvaneToolbarSegmentButton *button() const { return m_button; }

private:
    void rebuild();

    ProjectModel m_project;
    bool m_compact;
    OrvaneToolbarSegmentButton *m_button = nullptr;
};

} // namespace orvane
