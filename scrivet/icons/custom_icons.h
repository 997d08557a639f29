#pragma once

#include <QRawFont>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// The editor's own icon fonts, one glyph each, built from the outlines in
// scrivet/assets/icons at build time and compiled in as resources.
class CustomIcons {
public:
    struct Font {
        QString family;
        // Under the resource root.
        QString assetPath;
        char32_t codePoint;
    };

    // In the order they are registered.
    static const QList<Font> &fonts();
    // The glyph's code point of one of our families; 0 for another family.
    static char32_t codePointOf(const QString &family);
    static QString materialFamily() { return QStringLiteral("Material Icons"); }
    // One of our families straight from its bytes, to draw the glyph with
    // (glyph index, then path or glyph run); invalid until loaded. Matching a
    // QFont by family picks fonts per script, and several glyphs sit at a
    // Devanagari code point (0x900) that a one-glyph font cannot claim: the
    // match would fall back to another font's glyph or a box.
    static QRawFont rawFont(const QString &family, double pixelSize);

    // Registers the eight families one after another from `resourceRoot`
    // (":/" in the program). A missing or unreadable asset throws
    // ScrivetError (FileSystem) naming it; the families registered before it
    // stay registered. A family registered before is not added again.
    static QCoro::Task<void> loadAllCustomFonts(QString resourceRoot = QStringLiteral(":/"));
};

} // namespace orvane
