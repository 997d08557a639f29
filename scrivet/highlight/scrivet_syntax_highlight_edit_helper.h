#pragma once

#include <QtGlobal>

namespace orvane {

class ScrivetSyntaxHighlightEditHelper {
public:
    // Whether a change replaced the whole document (or the file behind the
    // editor changed), so every cached line is stale rather than a few.
    static bool isFullDocumentReplace(qint64 changeEnd, qint64 changeStart, bool fileRebound, qint64 newLength,
                                      qint64 oldLength);
};

} // namespace orvane
