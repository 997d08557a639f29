#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace orvane {

// Opens a stored attachment that another person's message names. The link
// comes from outside, so a picture or clip with a link opens in the preview
// (which keeps its own link rule), any other link only when the launcher
// takes it (https, mailto); everything else opens nothing and leaves a line
// in the log.
class MessageAttachmentOpener {
public:
    static QCoro::Task<void> open(QWidget *context, QString fileName, QString mimeType, QString storageUrl);
    // True when the desktop was asked to open the link.
    static bool openLinkOutside(const QString &storageUrl, const QString &caller);
};

} // namespace orvane
