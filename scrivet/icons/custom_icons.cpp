/*
 * Registers the icon fonts with Qt from files under a resource root and lets glyphs be drawn from
 * the same bytes. loadAllCustomFonts walks the table in fonts() and records each font by family;
 * rawFont reads those records, so it gives an invalid font until loading has succeeded for that
 * family. The records live in one table for the whole process, without a lock.
 */
#include "scrivet/icons/custom_icons.h"

#include "scrivet/core/scrivet_error.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>

namespace orvane {

namespace {

struct CustomIconFontEntry {
    int id = -1;
    QByteArray data;
};

// By family: the registration and the font's bytes, so that a view set up
// again does not add the same font twice and glyphs can be drawn straight
// from the font.
QHash<QString, CustomIconFontEntry> &customIconFontEntries()
{
    static QHash<QString, CustomIconFontEntry> entries;
    return entries;
}

// A record alone isn't enough: Qt is asked too, since the application's fonts can be removed
// elsewhere and the stored id would then name nothing.
bool customIconFontStillRegistered(const QString &family)
{
    const auto it = customIconFontEntries().constFind(family);
    return it != customIconFontEntries().cend() && QFontDatabase::applicationFontFamilies(it->id).contains(family);
}

} // namespace

const QList<CustomIcons::Font> &CustomIcons::fonts()
{
    static const QList<Font> list = {
        {QStringLiteral("Method"), QStringLiteral("packages/scrivet/assets/icons/method.ttf"), 0xE900},
        {QStringLiteral("Variable"), QStringLiteral("packages/scrivet/assets/icons/variable.ttf"), 0xE900},
        {QStringLiteral("Class"), QStringLiteral("packages/scrivet/assets/icons/class.ttf"), 0xE900},
        {QStringLiteral("Struct"), QStringLiteral("packages/scrivet/assets/icons/struct.ttf"), 0x900},
        {QStringLiteral("Event"), QStringLiteral("packages/scrivet/assets/icons/event.ttf"), 0x900},
        {QStringLiteral("Operator"), QStringLiteral("packages/scrivet/assets/icons/operator.ttf"), 0x900},
        {QStringLiteral("Interface"), QStringLiteral("packages/scrivet/assets/icons/interface.ttf"), 0x900},
        {QStringLiteral("Field"), QStringLiteral("packages/scrivet/assets/icons/field.ttf"), 0x900},
    };
    return list;
}

char32_t CustomIcons::codePointOf(const QString &family)
{
    for (const Font &font : fonts()) {
        if (font.family == family)
            return font.codePoint;
    }
    // Zero marks an unknown family.
    return 0;
}

QRawFont CustomIcons::rawFont(const QString &family, double pixelSize)
{
    const auto it = customIconFontEntries().constFind(family);
    if (it == customIconFontEntries().cend() || !customIconFontStillRegistered(family))
        return QRawFont();
    return QRawFont(it->data, pixelSize);
}

// Nothing here suspends, so the files are read on the calling thread before the task is returned.
// A failure reaches the caller when it awaits the task. Fonts loaded before the failure stay
// registered, and a later call skips them.
QCoro::Task<void> CustomIcons::loadAllCustomFonts(QString resourceRoot)
{
    const QDir root(resourceRoot);
    for (const Font &font : fonts()) {
        if (customIconFontStillRegistered(font.family))
            continue;
        QFile file(root.filePath(font.assetPath));
        if (!file.open(QIODevice::ReadOnly))
            throw ScrivetError(ScrivetError::Kind::FileSystem,
                               QStringLiteral("Unable to load asset: %1").arg(font.assetPath));
        const QByteArray data = file.readAll();
        const int id = QFontDatabase::addApplicationFontFromData(data);
        if (id < 0)
            throw ScrivetError(ScrivetError::Kind::Format, QStringLiteral("Not a font: %1").arg(font.assetPath));
        // Lookups go by the table's family name, so a font that calls itself something else would
        // never be found. It is unregistered before the throw, as no record would be left to
        // remove it by.
        if (!QFontDatabase::applicationFontFamilies(id).contains(font.family)) {
            QFontDatabase::removeApplicationFont(id);
            throw ScrivetError(ScrivetError::Kind::Format,
                               QStringLiteral("%1 is not the font family %2").arg(font.assetPath, font.family));
        }
        // Recorded only after every check has passed.
        customIconFontEntries().insert(font.family, CustomIconFontEntry{id, data});
    }
    co_return;
}

} // namespace orvane
