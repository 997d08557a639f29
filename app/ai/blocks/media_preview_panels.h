#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace orvane {

// The small panels a media preview shows in place of the media itself. Every
// text is shown as plain text: titles are ours, paths come from the project.
class MediaPreviewPanels {
public:
    // Centred: a 40-pixel muted icon, the title and the path below it.
    static QWidget *message(const QString &icon, const QString &title, const QString &path, QWidget *parent);
    // The broken-image panel that stands where an image or a player could not load.
    static QWidget *previewError(const QString &title, const QString &subtitle, QWidget *parent);
    // A pulsing shape by file kind while the file is fetched.
    static QWidget *loadingSkeleton(const QString &path, QWidget *parent);
    // Video cannot play inside the program: offer the system's own player.
    static QWidget *externalVideo(const QString &path, std::function<void()> openInDefaultPlayer, QWidget *parent);
    // A label that never reads its text as markup.
    static QLabel *plainLabel(const QString &text, double pixelSize, QFont::Weight weight, QRgb colour,
                              QWidget *parent);
};

} // namespace orvane
