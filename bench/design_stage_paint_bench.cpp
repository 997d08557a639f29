// The design canvas's stage painted as a splitter drag and a window resize
// paint it: the phone frame around a page and the style guide card, each
// resized and drawn once per frame. 1,000 frames at splitter-drag widths
// (360 to 1,400 pixels by 800 high) and 1,000 at the sizes that give the
// phone frame fit scales from 0.22 to 1. Prints the median and the worst
// frame of this thread's CPU time beside the 16 ms budget of one frame.
// Run a Release build; CI does not run it.
#include "app/design/design_canvas_device_frame_helper.h"
#include "app/ide/design/design_canvas_device_frame_widget.h"
#include "app/ide/design/design_canvas_project.h"
#include "app/ide/design/design_canvas_style_guide_widget.h"
#include "app/ide/session/controller_ide_session.h"
#include "bench/bench_timing.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvane;
using namespace orvane::bench;

namespace {

constexpr int kFrames = 1000;
constexpr double kBudgetMs = 16.0;

// Resizes the widget and draws it into an image of its size, as one frame.
double paintFrame(QWidget &widget, QSize size)
{
    return timeOnce([&] {
               widget.resize(size);
               QImage image(size, QImage::Format_ARGB32_Premultiplied);
               image.fill(Qt::transparent);
               QPainter painter(&image);
               widget.render(&painter);
           })
        .cpuMs;
}

void printFigures(const char *name, std::vector<double> frames)
{
    std::sort(frames.begin(), frames.end());
    const double median = frames[frames.size() / 2];
    const double worst = frames.back();
    std::printf("%-40s %zu frames  median %7.3f ms  worst %7.3f ms  (budget %.0f ms)  %s\n", name, frames.size(),
                median, worst, kBudgetMs, worst <= kBudgetMs ? "within" : "OVER");
}

// The project the card reads: its files only.
class BenchProject final : public DesignCanvasProject {
public:
    explicit BenchProject(QList<QPair<QString, QString>> files) : m_files(std::move(files)) {}
    QList<QPair<QString, QString>> fileTexts() const override { return m_files; }
    QString projectName() const override { return QStringLiteral("Harbor Lights"); }
    void openLocation(const HostedPreviewErrorLocation &) override {}
    QCoro::Task<void> askAiToFix() override { co_return; }

private:
    QList<QPair<QString, QString>> m_files;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    auto *page = new QWidget;
    page->setStyleSheet(QStringLiteral("background:#f4f1ea;"));
    DesignCanvasDeviceFrameWidget phone(PreviewTargetPlatform::ios, page);
    ControllerIdeSession session;
    const QList<QPair<QString, QString>> files{
        {QStringLiteral("src/styles/tokens.css"),
         QStringLiteral(":root { --bg: #101418; --surface: #1c2230; --accent: #ff6600; --text: #f2efe8; }")}};
    BenchProject project(files);
    DesignCanvasStyleGuideWidget guide(session, &project);
    guide.setProjectName(QStringLiteral("Harbor Lights"));
    // The first refresh has no delay: let it read the sources.
    QCoreApplication::processEvents();

    std::vector<double> dragPhone;
    std::vector<double> dragGuide;
    for (int i = 0; i < kFrames; ++i) {
        const QSize size(360 + (1040 * i) / (kFrames - 1), 800);
        dragPhone.push_back(paintFrame(phone, size));
        dragGuide.push_back(paintFrame(guide, size));
    }
    printFigures("splitter drag, phone frame", dragPhone);
    printFigures("splitter drag, style guide card", dragGuide);

    const QSizeF natural = DesignCanvasDeviceFrameHelper::naturalSize(DesignCanvasDeviceChrome::phone);
    std::vector<double> scaledPhone;
    std::vector<double> scaledGuide;
    for (int i = 0; i < kFrames; ++i) {
        const double scale = 0.22 + (1.0 - 0.22) * i / (kFrames - 1);
        const QSize size = (natural * scale).toSize() +
                           QSize(2 * DesignCanvasDeviceFrameWidget::padding, 2 * DesignCanvasDeviceFrameWidget::padding);
        scaledPhone.push_back(paintFrame(phone, size));
        scaledGuide.push_back(paintFrame(guide, size));
    }
    printFigures("fit scales 0.22 to 1, phone frame", scaledPhone);
    printFigures("fit scales 0.22 to 1, style guide card", scaledGuide);
    return 0;
}
