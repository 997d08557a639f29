#pragma once

#include "app/roadmap/roadmap_body_section.h"

#include <QList>
#include <QString>

namespace orvane {

// The description of an item is a run of "### heading" sections; the submit
// dialog writes them and the detail view reads them back.
class RoadmapBodyFormHelper {
public:
    // Sections with blank bodies are left out; the rest joined by an empty line.
    static QString compose(const QList<RoadmapBodySection> &sections);
    // A text without heading lines (or whose headings are all empty) is one
    // "Details" section; text before the first heading is dropped.
    static QList<RoadmapBodySection> parse(const QString &text);
};

} // namespace orvane
