#pragma once

#include <QString>

namespace orvane {

// The source texts the design critic judges, gathered once per review.
struct DesignCritiqueSources {
    // markup, "\n", css, "\n", dart: the line breaks stay when parts are empty.
    QString combined;
    QString css;
    QString dart;
    // Markup and script files.
    QString markup;
    // The entry file as findings name it.
    QString entryPath;
};

} // namespace orvane
