/*
 * Loads the icon fonts and checks that they register, draw something and cover the icons of the
 * completion kinds. Registration is global to the process, so the fixture empties it before and
 * after each test. Loading follows a fixed order and can read from a directory instead of the
 * built-in resources, which lets one test leave a font out and watch where loading stops.
 */
#include "scrivet/completion/completion_item_type.h"
#include "scrivet/core/scrivet_error.h"
#include "scrivet/icons/custom_icons.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane::test {

namespace {

// The order counts: registered() reports in this order and its result is compared as a whole list.
const QStringList kIconFamilies = {"Method", "Variable", "Class", "Struct", "Event", "Operator", "Interface", "Field"};

// Dark pixels of the glyph drawn at 48 px: a real outline fills a fair share
// of its box, an empty or broken one nothing.
int customIconInkedPixels(const QRawFont &font, char32_t codePoint)
{
    // fromUcs4 may produce two UTF-16 units, but a usable glyph is exactly one index. Index 0 is
    // the font's missing-glyph entry and counts as no ink.
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&codePoint, 1));
    if (glyphs.size() != 1 || glyphs.front() == 0)
        return 0;
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Glyph paths are relative to the baseline and reach upwards into negative y, so without this
    // shift most of the outline would fall outside the image.
    painter.translate(0, font.ascent());
    painter.fillPath(font.pathForGlyph(glyphs.front()), Qt::black);
    painter.end();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return inked;
}

} // namespace

class CustomIconsTest : public ::testing::Test {
protected:
    // Removing one application font leaves it in fontconfig's set, where
    // the family list still finds it: only removing them all reaches it.
    // Nothing else in this program registers application fonts.
    void SetUp() override { QFontDatabase::removeAllApplicationFonts(); }
    void TearDown() override { QFontDatabase::removeAllApplicationFonts(); }

    // Filters the families known to Qt, system fonts included, down to the icon families.
    static QStringList registered()
    {
        QStringList out;
        const QStringList families = QFontDatabase::families();
        for (const QString &family : kIconFamilies) {
            if (families.contains(family))
                out.append(family);
        }
        return out;
    }
};

TEST_F(CustomIconsTest, RegistersTheEightFamiliesWithTheirGlyph)
{
    // Must hold first: if a family were installed on the system, finding it later would prove
    // nothing about loading.
    ASSERT_TRUE(registered().isEmpty());
    runTask(CustomIcons::loadAllCustomFonts());
    EXPECT_EQ(registered(), kIconFamilies);
    for (const CustomIcons::Font &font : CustomIcons::fonts()) {
        SCOPED_TRACE(font.family.toStdString());
        const QRawFont raw = CustomIcons::rawFont(font.family, 48);
        ASSERT_TRUE(raw.isValid());
        EXPECT_EQ(raw.familyName(), font.family);
        EXPECT_TRUE(raw.supportsCharacter(font.codePoint));
        const int inked = customIconInkedPixels(raw, font.codePoint);
        // The image has 2304 pixels, so the count must lie above 230 and below 2073. The lower
        // bound catches an empty outline, the upper one a box filled solid.
        EXPECT_GT(inked, 48 * 48 / 10);
        EXPECT_LT(inked, 48 * 48 * 9 / 10);
    }
    // Setting up another view loads again without adding the fonts twice.
    runTask(CustomIcons::loadAllCustomFonts());
    EXPECT_EQ(registered(), kIconFamilies);
}

TEST_F(CustomIconsTest, AMissingAssetFailsAfterTheEarlierOnes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const CustomIcons::Font &font : CustomIcons::fonts()) {
        if (font.family == QLatin1String("Event"))
            continue;
        const QString target = QDir(dir.path()).filePath(font.assetPath);
        // QFile::copy does not create directories, so the asset's folder must exist before the
        // copy.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(":/") + font.assetPath, target)) << font.assetPath.toStdString();
    }
    try {
        runTask(CustomIcons::loadAllCustomFonts(dir.path()));
        ADD_FAILURE() << "no error";
    } catch (const ScrivetError &e) {
        EXPECT_EQ(e.kind(), ScrivetError::Kind::FileSystem);
        EXPECT_TRUE(e.message().contains(QStringLiteral("packages/scrivet/assets/icons/event.ttf"))) << e.text().toStdString();
    }
    // Event is the fifth family. The four before it stay registered after the error, and Operator,
    // Interface and Field are not loaded although their files are present.
    EXPECT_EQ(registered(), (QStringList{"Method", "Variable", "Class", "Struct"}));
    EXPECT_FALSE(CustomIcons::rawFont(QStringLiteral("Event"), 16).isValid());
}

TEST_F(CustomIconsTest, EveryCompletionIconHasItsGlyph)
{
    runTask(CustomIcons::loadAllCustomFonts());
    for (CompletionItemType kind : CompletionItemTypes::all()) {
        const CompletionItemIcon icon = completionItemIcons().value(kind);
        SCOPED_TRACE(CompletionItemTypes::name(kind).toStdString());
        if (icon.family == CustomIcons::materialFamily()) {
            // The system's icon font; its glyphs sit in the private use area.
            const QFont font(icon.family);
            // QFont silently falls back when a family is missing. QFontInfo names the font really
            // used, so a missing icon font shows up here.
            EXPECT_EQ(QFontInfo(font).family(), icon.family);
            EXPECT_TRUE(QFontMetricsF(font).inFontUcs4(icon.codePoint));
        } else {
            // The icon table and the font list state the code point separately; this keeps them in
            // step.
            EXPECT_EQ(icon.codePoint, CustomIcons::codePointOf(icon.family));
            EXPECT_TRUE(CustomIcons::rawFont(icon.family, 16).supportsCharacter(icon.codePoint));
        }
    }
}

} // namespace orvane::test
