/*
 * Checks how file and folder names map to icon kinds, colours and badges, then how those icons are
 * drawn. The two table tests call static resolver functions and create no widget, so they cover
 * the matching rules apart from painting. The painter tests compare outline paths and font sizes
 * as numbers, then show real icon widgets in a layout and read back a painted pixel.
 */
#include "app/ui/ide_file_icon.h"
#include "app/ui/ide_resource_icon_resolver.h"
#include "app/ui/orvane_colors.h"
#include "tests/ui/ui_test_helpers.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(FileIconResolverTest, FileRulesInOrder)
{
    using K = IdeFileIconKind;
    // Colours are compared as 0xAARRGGBB, so each row also fixes the icon's opacity.
    struct Case {
        const char *name;
        bool selected;
        K kind;
        QRgb color;
    };
    // Several names fit more than one rule, and the expected kind shows which wins:
    // lint.report.yaml ends in .yaml yet is a report, while pubspec.yaml stays yaml. README.MD and
    // index.HTM match despite their capitals, and a leading directory is ignored with either
    // slash.
    const Case cases[] = {
        {"README.MD", false, K::markdown, 0xFF6CB6FF},
        {"main.dart", true, K::dart, 0xFF4DA3FF},
        {"main.dart", false, K::dart, withAlpha(0xFF4DA3FF, 0.9)},
        {"lint.report.yaml", false, K::report, 0xFFE8C468},
        {"a.report.yml", false, K::report, 0xFFE8C468},
        {"x.analytics.yaml", false, K::report, 0xFFE8C468},
        {"x.analytics.yml", false, K::report, 0xFFE8C468},
        {"pubspec.yaml", false, K::yaml, 0xFFE06C75},
        {"types.d.ts", false, K::typescript, 0xFF3178C6},
        {"page.tsx", false, K::typescript, 0xFF3178C6},
        {"tool.mjs", false, K::javascript, 0xFFF7DF1E},
        {"index.HTM", false, K::html, 0xFFE8A04C},
        {"build.gradle.kts", false, K::kotlin, 0xFF9B7EDE},
        {"flow.mermaid", false, K::diagram, 0xFF5BC8C8},
        {"weekly.analytics", false, K::report, 0xFFE8C468},
        {".gitignore", true, K::gitignore, OrvaneColors::text},
        {"web/.gitignore", false, K::gitignore, OrvaneColors::faintText},
        {"assets\\Logo.PNG", false, K::image, 0xFF8BCB8B},
        {"clip.webm", false, K::video, 0xFFF7951F},
        {"song.FLAC", false, K::audio, 0xFFFBB03A},
        // A name that is only an image extension has no extension at all.
        {".png", false, K::generic, withAlpha(OrvaneColors::text, 0.72)},
        {"Makefile", true, K::generic, OrvaneColors::accent},
        {"Makefile", false, K::generic, withAlpha(OrvaneColors::text, 0.72)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IdeFileIconStyle icon = IdeResourceIconResolver::fileIconStyle(QString::fromUtf8(c.name), c.selected);
        // Cast to int so that a mismatch prints as two numbers.
        EXPECT_EQ(int(icon.kind), int(c.kind));
        EXPECT_EQ(icon.color.rgba(), c.color);
    }
}

TEST(FileIconResolverTest, FolderRules)
{
    using B = IdeFolderBadgeKind;
    struct Case {
        const char *name;
        const char *path;
        QRgb color;
        std::optional<B> badge;
    };
    // A test folder is recognised by a whole path segment: app/test/fixtures has one as a parent,
    // while src/latest merely contains the letters and stays plain. Colour and badge vary
    // separately, as .vscode has a badge but the same colour as src.
    const Case cases[] = {
        {"Test", "Test", 0xFF7CB87C, B::test},
        {"fixtures", "app/test/fixtures", 0xFF7CB87C, B::test},
        {"unit", "packages/core/test", 0xFF7CB87C, B::test},
        {"latest", "src/latest", 0x99D5D2D0, std::nullopt},
        {"src", "src", 0x99D5D2D0, std::nullopt},
        {"lib", "lib", 0xFF4DA3FF, std::nullopt},
        {"View", "lib/view", 0xFFF26623, std::nullopt},
        {"locale", "lib/locale", 0xCCD5D2D0, std::nullopt},
        {".firebase", ".firebase", 0xFFFBB03A, B::firebase},
        {".vscode", ".vscode", 0x99D5D2D0, B::config},
        {"Windows", "windows", 0x99D5D2D0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const IdeFolderIconStyle icon =
            IdeResourceIconResolver::folderIconStyle(QString::fromUtf8(c.name), QString::fromUtf8(c.path));
        EXPECT_EQ(icon.color.rgba(), c.color);
        EXPECT_EQ(icon.badge, c.badge);
    }
    EXPECT_EQ(IdeResourceIconResolver::badgeLabel(B::test), QStringLiteral("T"));
    EXPECT_EQ(IdeResourceIconResolver::badgeLabel(B::config), QStringLiteral("\u2022"));
}

TEST(FileIconPainterTest, FolderOutlineAndLabelledGlyphs)
{
    EXPECT_EQ(IdeResourceIconPainter::folderOutlinePaths(QSizeF(15, 15), false).size(), 1);
    const auto open = IdeResourceIconPainter::folderOutlinePaths(QSizeF(15, 15), true);
    // Fatal on failure, because the next check indexes open[1].
    ASSERT_EQ(open.size(), 2);
    // The flap's top edge runs across at 0.52 of the height.
    EXPECT_DOUBLE_EQ(open[1].boundingRect().top(), 0.52 * 15);
    EXPECT_EQ(IdeResourceIconPainter::labelFor(IdeFileIconKind::typescript), QStringLiteral("TS"));
    // The size scales with the icon box by a factor that depends on the kind: at 15 pixels html
    // gets 6.3 and yaml 7.8.
    EXPECT_DOUBLE_EQ(IdeResourceIconPainter::labelFontSize(IdeFileIconKind::html, 15), 0.42 * 15);
    EXPECT_DOUBLE_EQ(IdeResourceIconPainter::labelFontSize(IdeFileIconKind::yaml, 15), 0.52 * 15);
    EXPECT_TRUE(IdeResourceIconPainter::labelFor(IdeFileIconKind::dart).isEmpty());
}

TEST(FileIconPainterTest, BadgeHangsOnePixelOutsideTheBoxUnclipped)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    auto *folder = new IdeFolderIcon(QStringLiteral("test"), QStringLiteral("test"), false);
    auto *file = new IdeFileIcon(QStringLiteral("main.dart"), false, 13);
    row->addWidget(folder);
    row->addWidget(file);
    showAndActivate(&window);
    EXPECT_EQ(file->size(), QSize(13, 13));
    EXPECT_EQ(folder->iconBox(), QRectF(0, 0, 15, 15));
    const QRectF badge = folder->badgeRect();
    // QRectF::right() is x plus width, so 16.0 lies one pixel past the 15-pixel box.
    EXPECT_DOUBLE_EQ(badge.right(), 16.0);
    EXPECT_DOUBLE_EQ(badge.bottom(), 16.0);
    EXPECT_DOUBLE_EQ(badge.width(), IdeFolderIcon::kBadgeDiameter);
    // A widget only as wide as its box would cut off the overhanging badge.
    EXPECT_GE(folder->width(), 16);

    // The badge's ring is painted beyond the 15-pixel box.
    const QImage image = folder->grab().toImage();
    // The box covers columns 0 to 14, so at a device pixel ratio of 1 column 15 is the first
    // outside it.
    const QColor ring = image.pixelColor(15, 13);
    EXPECT_GT(ring.alpha(), 0);
    renderIfAsked(&window, QStringLiteral("file_icons"));
}
