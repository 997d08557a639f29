#pragma once

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace orvane {

// The scrolling column of rows in the workbench's floating cards (find in
// files, command palette): no frame, no sideways scrolling, and see-through
// so the rows sit on the card's own surface.
class IdeFloatingListScroll {
public:
    struct Parts {
        QScrollArea *scroll = nullptr;
        QWidget *list = nullptr;
        QVBoxLayout *layout = nullptr;
    };
    static Parts create(QWidget *parent, int verticalMargin, int spacing);
};

} // namespace orvane
