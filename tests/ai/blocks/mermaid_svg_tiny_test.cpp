#include "app/ai/blocks/mermaid_svg_tiny_helper.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// The shape of what the diagram page hands over for "A[Go on] --> B[Two
// lines]": markers inside the drawing, the edge styled only by its classes
// and ending in a marker, each label a text at y -10.1 whose line spans
// carry the real offsets in em.
const char *const kFlowchart = R"svg(<svg id="d1" width="120" height="164" xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 164"><style>#d1{font-family:sans-serif;font-size:16px;fill:#ccc;}</style><g><marker id="d1_pointEnd" viewBox="0 0 10 10" refX="5" refY="5" markerWidth="8" markerHeight="8" orient="auto"><path d="M 0 0 L 10 5 L 0 10 z" style="stroke-width: 1;"></path></marker><marker id="d1_circleEnd" viewBox="0 0 10 10" refX="11" refY="5" markerWidth="11" markerHeight="11" orient="auto"><circle cx="5" cy="5" r="5"></circle></marker><g class="root"><g class="edgePaths"><path d="M60,57L60,61.167C60,65.333,60,96,60,99.5L60,103" class="edge-thickness-normal edge-pattern-solid flowchart-link" style=";" marker-end="url(#d1_pointEnd)"></path></g><g class="nodes"><g transform="translate(60, 32.5)"><rect x="-50" y="-24.5" width="100" height="49" style="fill:#1f2020;stroke:#ccc"></rect><g transform="translate(0, -9.5)"><text y="-10.1" style="text-anchor:middle;fill:#ccc"><tspan class="text-outer-tspan" x="0" y="-0.1em" dy="1.1em"><tspan font-weight="normal">Go</tspan><tspan font-weight="normal"> on</tspan></tspan></text></g></g><g transform="translate(60, 135)"><rect x="-50" y="-28" width="100" height="56" style="fill:#1f2020;stroke:#ccc"></rect><g transform="translate(0, -19)"><text y="-10.1" style="text-anchor:middle;fill:#ccc"><tspan class="text-outer-tspan" x="0" y="-0.1em" dy="1.1em"><tspan>Two</tspan></tspan><tspan class="text-outer-tspan" x="0" y="1em" dy="1.1em"><tspan>lines</tspan></tspan></text></g></g></g></g></g></svg>)svg";

QImage drawn(const QString &markup)
{
    QSvgRenderer renderer(markup.toUtf8());
    EXPECT_TRUE(renderer.isValid());
    QImage image(120, 164, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Rows that hold ink of the label colour (#ccc) inside a box's rows.
QList<int> inkRows(const QImage &image, int from, int to)
{
    QList<int> rows;
    for (int y = from; y < to; ++y) {
        for (int x = 15; x < 105; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.red() < 230 && std::abs(c.red() - c.blue()) < 20 && c.green() > 150) {
                rows.append(y);
                break;
            }
        }
    }
    return rows;
}

// How far apart the outermost label-coloured pixels of those rows are.
int inkWidth(const QImage &image, int from, int to)
{
    int left = image.width();
    int right = -1;
    for (int y = from; y < to; ++y) {
        for (int x = 15; x < 105; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.red() < 230 && std::abs(c.red() - c.blue()) < 20 && c.green() > 150) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return right - left;
}

} // namespace

TEST(MermaidSvgTinyTest, LabelsSitOnTheirBaselinesAndEachLineHasItsOwnText)
{
    const QString tiny = MermaidSvgTinyHelper::forQtSvg(QString::fromUtf8(kFlowchart));
    // A line span's own y places it, its dy moves it on: -0.1 em + 1.1 em,
    // and 1 em + 1.1 em for the second line.
    EXPECT_TRUE(tiny.contains(QStringLiteral("y=\"16.000\""))) << tiny.toStdString();
    EXPECT_TRUE(tiny.contains(QStringLiteral("y=\"33.600\""))) << tiny.toStdString();
    EXPECT_EQ(tiny.count(QStringLiteral("<text")), 3);
    EXPECT_FALSE(tiny.contains(QStringLiteral("dy=")));
    EXPECT_TRUE(tiny.contains(QStringLiteral(">Go<")));
    EXPECT_TRUE(tiny.contains(QStringLiteral(">lines<")));

    // Drawn: the first box's label ink lies in the box's middle third, not
    // on its top edge, where it sat before.
    const QImage before = drawn(QString::fromUtf8(kFlowchart));
    const QImage after = drawn(tiny);
    const QList<int> was = inkRows(before, 0, 57);
    const QList<int> is = inkRows(after, 9, 57);
    ASSERT_FALSE(was.isEmpty());
    ASSERT_FALSE(is.isEmpty());
    EXPECT_LT(was.first(), 12) << "the unmended label touches the box's top";
    EXPECT_GT(is.first(), 20);
    EXPECT_LT(is.last(), 46);
    // The space that opens a word's span survives: the line is as wide as
    // the browser's layout made it, not "Goon".
    EXPECT_NEAR(inkWidth(after, is.first(), is.last() + 1), inkWidth(before, was.first(), was.last() + 1), 2);
}

TEST(MermaidSvgTinyTest, EdgesDrawTheirLineAndMarkersGiveWayToASolidHead)
{
    const QString tiny = MermaidSvgTinyHelper::forQtSvg(QString::fromUtf8(kFlowchart));
    EXPECT_FALSE(tiny.contains(QStringLiteral("<marker")));
    EXPECT_FALSE(tiny.contains(QStringLiteral("marker-end")));
    // Tip 4 px past the end at (60, 103), base 8 px wide 4 px before it.
    EXPECT_TRUE(tiny.contains(QStringLiteral("M60.000,107.000L56.000,99.000L64.000,99.000Z"))) << tiny.toStdString();

    // Drawn as they came, the markers' shapes pile up black at the origin.
    const QImage before = drawn(QString::fromUtf8(kFlowchart));
    const QImage after = drawn(tiny);
    EXPECT_LT(before.pixelColor(3, 3).lightness(), 60);
    EXPECT_EQ(after.pixelColor(3, 3), QColor(Qt::white));
    EXPECT_NE(after.pixelColor(60, 104), QColor(Qt::white)) << "the head is drawn";
    // The page's class rules never reach QtSvg: the line itself was missing.
    EXPECT_EQ(before.pixelColor(60, 80), QColor(Qt::white));
    EXPECT_NE(after.pixelColor(60, 80), QColor(Qt::white));
}

TEST(MermaidSvgTinyTest, MarkupThatIsNotXmlComesBackAsItWas)
{
    for (const char *markup : {"<svg><g></svg>", "", "not markup"}) {
        SCOPED_TRACE(markup);
        EXPECT_EQ(MermaidSvgTinyHelper::forQtSvg(QString::fromUtf8(markup)), QString::fromUtf8(markup));
    }
}
