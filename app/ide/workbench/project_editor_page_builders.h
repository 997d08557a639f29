#pragma once

#include <memory>

class QWidget;

namespace orvane {

class EditorDiffReviewServices;
class ProjectEditorDesignSurface;

// What the program builds into the project page beside the workbench it
// lays out itself: the design surface and the services of the editor's
// review bar.
class ProjectEditorPageBuilders {
public:
    virtual ~ProjectEditorPageBuilders() = default;

    // Given whether the assistant stands on the left; owned by the caller.
    virtual ProjectEditorDesignSurface *designSurface(bool aiOnLeft) = 0;
    virtual std::unique_ptr<EditorDiffReviewServices> reviewServices(QWidget *page) = 0;
};

} // namespace orvane
