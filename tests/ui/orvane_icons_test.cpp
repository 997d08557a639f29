#include "app/ui/orvane_icons.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The font package's own name table, when it is installed beside the font.
QHash<QString, uint> packageCodepoints()
{
    QFile file(QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    QHash<QString, uint> table;
    if (!file.open(QIODevice::ReadOnly))
        return table;
    static const QRegularExpression entry(QStringLiteral("\"([a-z0-9_]+)\":\\s*([0-9a-fA-F]{4,5})"));
    const QString text = QString::fromUtf8(file.readAll());
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        table.insert(m.captured(1), m.captured(2).toUInt(nullptr, 16));
    }
    return table;
}

} // namespace

TEST(OrvaneIconsTest, EveryNamedIconIsTheFontsGlyphOfThatName)
{
    // A wrong or missing code point draws nothing or the wrong picture, and no
    // view test would notice.
    const QFontMetricsF metrics(OrvaneIcons::font(24));
    const QHash<QString, uint> package = packageCodepoints();
    const QStringList names = OrvaneIcons::names();
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const uint codepoint = OrvaneIcons::glyph(name).unicode();
        EXPECT_TRUE(metrics.inFontUcs4(codepoint));
        if (!package.isEmpty()) {
            ASSERT_TRUE(package.contains(name)) << "not a name of the icon font";
            EXPECT_EQ(codepoint, package.value(name));
        }
    }
    EXPECT_FALSE(OrvaneIcons::has(QStringLiteral("no_such_icon")));
}

TEST(OrvaneIconsTest, AStyledNameDrawsItsBaseGlyph)
{
    struct Case {
        const char *name;
        const char *base;
    };
    // The font has a single style; names of their own that end like a style
    // ("chat_bubble_outline") stay themselves.
    for (const Case c : {Case{"memory_outlined", "memory"}, Case{"tune_rounded", "tune"},
                         Case{"bug_report_outlined", "bug_report"}, Case{"hub_sharp", "hub"},
                         Case{"chat_bubble_outline", "chat_bubble_outline"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(OrvaneIcons::has(QString::fromLatin1(c.name)));
        EXPECT_EQ(OrvaneIcons::glyph(QString::fromLatin1(c.name)), OrvaneIcons::glyph(QString::fromLatin1(c.base)));
    }
    EXPECT_FALSE(OrvaneIcons::has(QStringLiteral("no_such_icon_outlined")));
    EXPECT_FALSE(OrvaneIcons::has(QStringLiteral("_outlined")));
}
