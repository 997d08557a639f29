#include "app/ai/blocks/ai_code_block_box.h"
#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/ai/blocks/chat_mermaid_preview_widget.h"
#include "app/ai/blocks/mermaid_diagram_renderer.h"
#include "app/ai/blocks/mermaid_svg_picture.h"
#include "app/ai/blocks/mermaid_zoom_surface.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/core/after_frame.h"
#include "app/platform/embedded_web_view_platform_helper.h"
#include "app/ui/orvane_scroll_controller.h"
#include "app/ui/orvane_scrollable.h"
#include "app/ui/orvane_smooth_scroll_position.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_web_view.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/port_fakes.h"
#include "tests/fixtures/render_if_asked.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;

namespace {

const QString kDiagramSource = QStringLiteral("graph TD\n  A --> B");
const QString kOtherSource = QStringLiteral("graph TD\n  C --> D");
const QString kSvg = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" viewBox=\"0 0 200 100\">"
    "<rect width=\"200\" height=\"100\" fill=\"#334\"/><text x=\"20\" y=\"55\" fill=\"#fff\">A</text></svg>");

AiMermaidDiagramSettings chatSettings()
{
    return {};
}

AiMermaidDiagramSettings zoomSettings()
{
    AiMermaidDiagramSettings settings;
    settings.maxHeight = 100000;
    settings.openInEditor = false;
    settings.interactiveZoom = true;
    settings.fillParent = true;
    return settings;
}

// A scroll viewport of the given height holding `above` pixels of other
// content, then the diagram, then `below` pixels more.
struct ScrolledDiagram {
    ScrolledDiagram(const QString &source, int viewportHeight, int above, int below,
                    const AiMermaidDiagramSettings &settings = chatSettings())
    {
        area.setWidgetResizable(true);
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *top = new QWidget;
        top->setFixedHeight(above);
        column->addWidget(top);
        diagram = new AiMermaidDiagramWidget(source, settings);
        column->addWidget(diagram);
        auto *bottom = new QWidget;
        bottom->setFixedHeight(below);
        column->addWidget(bottom);
        column->addStretch(1);
        area.setWidget(content);
        area.resize(420, viewportHeight);
        area.show();
    }

    QScrollArea area;
    AiMermaidDiagramWidget *diagram = nullptr;
};

// Layout, the views' after-frame checks, and the page queue's own turn.
void settleDiagrams()
{
    for (int round = 0; round < 3; ++round) {
        test::processEvents();
        AfterFrame::pump();
    }
}

class MermaidDiagramViewTest : public ::testing::Test {
protected:
    // The page finishes loading and takes the first source.
    void loadPage()
    {
        settleDiagrams();
        ASSERT_NE(web.platform().page(), nullptr);
        web.platform().page()->finishLoad();
        settleDiagrams();
    }

    void post(const QString &channel, const QString &message)
    {
        ASSERT_NE(web.platform().page(), nullptr);
        ASSERT_TRUE(web.platform().page()->post(channel, message));
        settleDiagrams();
    }

    // A drawing still polling would wait on this clock for ever: the
    // renderer goes first, then the clock runs its polls out.
    ~MermaidDiagramViewTest() override
    {
        MermaidDiagramRenderer::resetShared();
        clock.advance(60000);
        test::processEvents();
    }

    test::FakeClock clock;
    test::ScopedFakeWebView web;
};

} // namespace

// The page's height reports: clamped to 120..maxHeight, taken only when they
// grow; what is not a number changes nothing.
TEST_F(MermaidDiagramViewTest, MeasuredHeightsOnlyGrowWithinTheirBounds)
{
    ScrolledDiagram view(kDiagramSource, 800, 0, 0);
    loadPage();
    ASSERT_EQ(web.platform().renderScripts(), 1);
    const struct {
        QString message;
        double height;
    } cases[] = {{QStringLiteral("80"), 120}, {QStringLiteral("300"), 300}, {QStringLiteral("9999"), 520},
                 {QStringLiteral("250"), 520}, {QStringLiteral("x"), 520}};
    for (const auto &step : cases) {
        post(QStringLiteral("MermaidHeight"), step.message);
        EXPECT_EQ(view.diagram->diagramHeight(), step.height) << step.message.toStdString();
    }
    post(QStringLiteral("MermaidSvg"), kSvg);
    auto *picture = view.diagram->findChild<MermaidSvgPicture *>(QStringLiteral("mermaidPicture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_TRUE(picture->hasPicture());
    EXPECT_EQ(picture->height(), 520);
    test::renderIfAsked(&view.area, QStringLiteral("mermaid_chat_diagram"));
}

// A diagram that grows while its top is above the viewport moves the offset
// by the growth, so what follows it stays where the reader sees it.
TEST_F(MermaidDiagramViewTest, GrowthAboveTheViewportMovesTheOffsetByTheGrowth)
{
    ScrolledDiagram view(kDiagramSource, 100, 50, 1000);
    loadPage();
    view.area.verticalScrollBar()->setValue(70);
    settleDiagrams();
    ASSERT_TRUE(view.diagram->inViewport());
    ASSERT_LT(view.diagram->mapTo(view.area.viewport(), QPoint(0, 0)).y(), 0);
    post(QStringLiteral("MermaidHeight"), QStringLiteral("300"));
    EXPECT_EQ(view.area.verticalScrollBar()->value(), 70 + 180);

    // Below the viewport's top a growth leaves the offset alone.
    ScrolledDiagram below(kOtherSource, 400, 10, 1000);
    settleDiagrams();
    web.platform().page()->post(QStringLiteral("MermaidSvg"), kSvg);
    settleDiagrams();
    post(QStringLiteral("MermaidHeight"), QStringLiteral("300"));
    EXPECT_EQ(below.area.verticalScrollBar()->value(), 0);
}

// A wheel glide still running when a diagram above grows would carry the
// list on to its old target: it ends where it is, and only the growth moves.
TEST_F(MermaidDiagramViewTest, GrowthAboveTheViewportEndsARunningWheelGlideWhereItIs)
{
    ScrolledDiagram view(kDiagramSource, 100, 50, 1000);
    OrvaneSmoothScrollController controller;
    auto *scrollable = new OrvaneScrollable(&view.area, &controller);
    loadPage();
    QScrollBar *bar = view.area.verticalScrollBar();
    bar->setValue(70);
    settleDiagrams();
    auto *smooth = qobject_cast<OrvaneSmoothScrollPosition *>(scrollable->position());
    ASSERT_NE(smooth, nullptr);
    smooth->pointerScroll(200);
    ASSERT_TRUE(smooth->isWheelRunActive());
    const int atGrowth = bar->value();

    post(QStringLiteral("MermaidHeight"), QStringLiteral("300"));
    EXPECT_FALSE(smooth->isWheelRunActive());
    EXPECT_EQ(bar->value(), atGrowth + 180);
    clock.advance(1000);
    settleDiagrams();
    EXPECT_EQ(bar->value(), atGrowth + 180);
}

// Only diagrams inside their viewport ask the page for a drawing; scrolled
// in, the other one asks.
TEST_F(MermaidDiagramViewTest, AViewOutsideItsViewportAsksForNothing)
{
    ScrolledDiagram view(kDiagramSource, 300, 0, 1200);
    auto *content = view.area.widget();
    auto *later = new AiMermaidDiagramWidget(kOtherSource, chatSettings());
    static_cast<QVBoxLayout *>(content->layout())->insertWidget(3, later);
    loadPage();
    post(QStringLiteral("MermaidSvg"), kSvg);
    clock.advance(2000);
    settleDiagrams();
    EXPECT_FALSE(later->inViewport());
    EXPECT_FALSE(later->isRequesting());
    EXPECT_EQ(web.platform().renderScripts(), 1);
    EXPECT_FALSE(web.platform().allScripts().join(QLatin1Char('\n')).contains(QStringLiteral("C --> D")));

    view.area.verticalScrollBar()->setValue(view.area.verticalScrollBar()->maximum());
    settleDiagrams();
    EXPECT_TRUE(later->inViewport());
    EXPECT_EQ(web.platform().renderScripts(), 2);
    EXPECT_TRUE(web.platform().allScripts().join(QLatin1Char('\n')).contains(QStringLiteral("C --> D")));
}

// A long reply holds hundreds of diagrams: one made inside a scroll area far
// from its viewport is an empty box of its first height until it is
// scrolled near, and then asks for its drawing like any other.
TEST_F(MermaidDiagramViewTest, ADiagramFarFromItsViewportIsBuiltWhenScrolledNear)
{
    ScrolledDiagram view(kDiagramSource, 300, 0, 3000);
    auto *content = view.area.widget();
    auto *far = new AiMermaidDiagramWidget(kOtherSource, chatSettings(), content);
    static_cast<QVBoxLayout *>(content->layout())->insertWidget(3, far);
    loadPage();
    EXPECT_FALSE(view.diagram->isWaitingForView());
    EXPECT_TRUE(far->isWaitingForView());
    EXPECT_EQ(far->findChild<QWidget *>(QStringLiteral("mermaidBox")), nullptr);
    EXPECT_FALSE(far->isRequesting());
    const int waitingHeight = far->height();

    QScrollBar *bar = view.area.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    settleDiagrams();
    EXPECT_TRUE(far->isWaitingForView());

    bar->setValue(bar->maximum());
    settleDiagrams();
    EXPECT_FALSE(far->isWaitingForView());
    EXPECT_NE(far->findChild<QWidget *>(QStringLiteral("mermaidBox")), nullptr);
    EXPECT_EQ(far->height(), waitingHeight);
    EXPECT_TRUE(far->inViewport());
    EXPECT_TRUE(web.platform().allScripts().join(QLatin1Char('\n')).contains(QStringLiteral("C --> D")));
}

// The editor tab's view polls the page for the SVG; a new source starts a
// new drawing and the old poll stops at once.
TEST_F(MermaidDiagramViewTest, ANewRenderStopsTheSvgPoll)
{
    AiMermaidDiagramWidget view(kDiagramSource, zoomSettings());
    view.resize(500, 400);
    view.show();
    loadPage();
    ASSERT_EQ(web.platform().renderScripts(), 1);
    clock.advance(80);
    clock.advance(100);
    EXPECT_EQ(web.platform().pollScripts(), 2);

    view.setSource(kOtherSource);
    settleDiagrams();
    EXPECT_EQ(web.platform().renderScripts(), 2);
    const int before = web.platform().pollScripts();
    clock.advance(1000);
    // The new drawing's polls at 80, 180, ..., 980 ms; none of the old one.
    EXPECT_EQ(web.platform().pollScripts() - before, 10);

    // Fifty attempts without a picture end the drawing as failed.
    clock.advance(10000);
    settleDiagrams();
    EXPECT_EQ(web.platform().pollScripts() - before, 50);
    EXPECT_TRUE(view.hasError());
    EXPECT_EQ(view.headerTitle(), QStringLiteral("Diagram render failed"));
}

// In the editor tab: buttons step by quarters, disable at the limits, and the
// chip returns to 100 % with the pan cleared.
TEST_F(MermaidDiagramViewTest, ZoomControlsStepAndStopAtTheirLimits)
{
    web.platform().answer = [](const QString &) { return kSvg; };
    test::ScopedPort<AiIdePort, test::RecordingAiIdePort> ide;
    const QString path = QStringLiteral("__orvane_chat_mermaid__/diagram-1.mmd");
    ide->chatMermaidSources.insert(path, kDiagramSource);
    ChatMermaidPreviewWidget tab(path, QColor(Qt::black));
    tab.resize(600, 500);
    tab.show();
    loadPage();
    clock.advance(80);
    settleDiagrams();
    AiMermaidDiagramWidget *view = tab.diagram();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->extractedSvg().has_value());
    auto *zoomIn = view->findChild<QToolButton *>(QStringLiteral("mermaidZoomIn"));
    auto *zoomOut = view->findChild<QToolButton *>(QStringLiteral("mermaidZoomOut"));
    auto *chip = view->findChild<QToolButton *>(QStringLiteral("mermaidZoomChip"));
    auto *surface = view->findChild<MermaidZoomSurface *>(QStringLiteral("mermaidZoomSurface"));
    ASSERT_TRUE(zoomIn && zoomOut && chip && surface);
    EXPECT_TRUE(zoomIn->isVisible());
    EXPECT_TRUE(surface->isVisible());
    EXPECT_TRUE(surface->hasPicture());
    EXPECT_EQ(tab.findChild<QLabel *>(QStringLiteral("chatMermaidTabLabel"))->text(), QStringLiteral("diagram-1"));

    view->setZoom(1.1);
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view->zoom(), 1.25);
    EXPECT_EQ(chip->text(), QStringLiteral("125%"));
    view->setZoom(1.1);
    QTest::mouseClick(zoomOut, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view->zoom(), 0.75);

    for (int i = 0; i < 20 && zoomIn->isEnabled(); ++i)
        QTest::mouseClick(zoomIn, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view->zoom(), 4.0);
    EXPECT_EQ(chip->text(), QStringLiteral("400%"));
    EXPECT_FALSE(zoomIn->isEnabled());
    EXPECT_NEAR(surface->userTransform().m11(), 4.0, 1e-9);
    for (int i = 0; i < 20 && zoomOut->isEnabled(); ++i)
        QTest::mouseClick(zoomOut, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view->zoom(), 0.25);
    EXPECT_FALSE(zoomOut->isEnabled());
    EXPECT_TRUE(zoomIn->isEnabled());

    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(chip->text(), QStringLiteral("100%"));
    EXPECT_TRUE(surface->userTransform().isIdentity());
    test::renderIfAsked(&tab, QStringLiteral("mermaid_editor_tab"));

    // Close asks the session; once it forgets the source the tab says so.
    QTest::mouseClick(tab.findChild<QToolButton *>(QStringLiteral("chatMermaidClose")), Qt::LeftButton);
    EXPECT_EQ(ide->calls, QStringList{QStringLiteral("closeFile ") + path});
    ide->chatMermaidSources.clear();
    ide->notifySessionChanged();
    EXPECT_TRUE(tab.findChild<QLabel *>(QStringLiteral("chatMermaidUnavailable"))->isVisible());
    EXPECT_EQ(tab.diagram(), nullptr);
}

// A tap opens the editor tab with the cleaned source; another tap within
// 500 ms of the last accepted one does nothing.
TEST_F(MermaidDiagramViewTest, TapsCloseTogetherOpenOneTab)
{
    test::ScopedPort<AiIdePort, test::RecordingAiIdePort> ide;
    AiMermaidDiagramWidget view(QStringLiteral("graph TD\n  A --> B\n\nThat is the flow."), chatSettings());
    view.resize(400, 200);
    view.show();
    settleDiagrams();
    const QString opened = QStringLiteral("openChatMermaidPreview ") + kDiagramSource;
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 60));
    clock.advance(300);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 60));
    EXPECT_EQ(ide->calls, QStringList{opened});
    clock.advance(300);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(100, 60));
    EXPECT_EQ(ide->calls, (QStringList{opened, opened}));
}

// Errors of the page, of the platform and of a source that cannot be drawn.
TEST_F(MermaidDiagramViewTest, FailuresShowTheSourceWithTheirReason)
{
    {
        ScrolledDiagram view(kDiagramSource, 600, 0, 0);
        loadPage();
        post(QStringLiteral("MermaidError"), QStringLiteral("Parse error on line 2"));
        EXPECT_TRUE(view.diagram->hasError());
        EXPECT_EQ(view.diagram->findChild<QLabel *>(QStringLiteral("mermaidHeaderTitle"))->text(),
                  QStringLiteral("Diagram render failed"));
        auto *text = view.diagram->findChild<QLabel *>(QStringLiteral("mermaidErrorText"));
        EXPECT_TRUE(text->isVisible());
        EXPECT_EQ(text->text(), QStringLiteral("Parse error on line 2"));
        auto *source = view.diagram->findChild<AiCodeBlockBox *>(QStringLiteral("mermaidErrorSource"));
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->isVisible());
        EXPECT_EQ(source->code(), kDiagramSource);
        // Scrolled out and back, a failed view does not ask again.
        const int renders = web.platform().renderScripts();
        view.area.hide();
        settleDiagrams();
        view.area.show();
        settleDiagrams();
        EXPECT_EQ(web.platform().renderScripts(), renders);
    }
    {
        // A header line alone never reaches a page.
        const int created = web.platform().created;
        AiMermaidDiagramWidget view(QStringLiteral("graph TD\n"), chatSettings());
        view.show();
        settleDiagrams();
        EXPECT_FALSE(view.isDrawable());
        auto *fallback = view.findChild<AiCodeBlockBox *>(QStringLiteral("mermaidTextFallback"));
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->code(), QStringLiteral("graph TD"));
        EXPECT_EQ(web.platform().created, created);
    }
    {
        // The platform cannot make a page.
        MermaidDiagramRenderer::resetShared();
        web.platform().failCreate = true;
        test::LogCapture logs;
        AiMermaidDiagramWidget view(kDiagramSource, chatSettings());
        view.show();
        settleDiagrams();
        EXPECT_TRUE(logs.contains(QStringLiteral("AiMermaidDiagram WebViewController failed: ")));
        EXPECT_EQ(view.errorMessage(), QStringLiteral("Diagram preview is not available on this platform."));
        EXPECT_EQ(view.findChild<AiCodeBlockBox *>(QStringLiteral("mermaidErrorSource"))->code(), kDiagramSource);
    }
    {
        // No platform at all.
        MermaidDiagramRenderer::resetShared();
        EmbeddedWebViewPlatformHelper::setPlatformForTests(nullptr);
        AiMermaidDiagramWidget view(kDiagramSource, chatSettings());
        view.show();
        settleDiagrams();
        EXPECT_EQ(view.errorMessage(), QStringLiteral("Diagram preview is not available on this platform."));
        EXPECT_TRUE(view.findChild<AiCodeBlockBox *>(QStringLiteral("mermaidErrorSource"))->isVisible());
    }
}

// What the page drew is kept per source and size flag: a second view of the
// same source shows it without another drawing; the editor tab's natural
// size is drawn on its own.
TEST_F(MermaidDiagramViewTest, DrawnDiagramsAreKeptPerSourceAndSizeFlag)
{
    {
        AiMermaidDiagramWidget first(kDiagramSource, chatSettings());
        first.show();
        loadPage();
        post(QStringLiteral("MermaidHeight"), QStringLiteral("260"));
        post(QStringLiteral("MermaidSvg"), kSvg);
        EXPECT_TRUE(first.extractedSvg().has_value());
    }
    AiMermaidDiagramWidget again(kDiagramSource, chatSettings());
    again.show();
    settleDiagrams();
    EXPECT_EQ(web.platform().renderScripts(), 1);
    EXPECT_EQ(again.diagramHeight(), 260);
    EXPECT_TRUE(again.extractedSvg().has_value());

    AiMermaidDiagramWidget natural(kDiagramSource, zoomSettings());
    natural.show();
    settleDiagrams();
    EXPECT_EQ(web.platform().renderScripts(), 2);
    EXPECT_TRUE(web.platform().allScripts().contains(QStringLiteral("window.setMermaidNaturalSize(true);")));
}
