/*
 * Shows a docs file read-only as a header above a scrolling column of prose, report card and
 * diagrams. The constructor sets up an empty column layout and build() fills it: it reads the
 * file, lets DocsPreviewHelper split the text, and puts a message there if the file is missing or
 * has nothing to show. A missing file of a cloud project is also fetched once in the background,
 * and its arrival runs build() again from the start. Path, project root and edit callback are kept
 * for that second run.
 */
#include "app/ide/editor/docs_preview_widget.h"

#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/ai/blocks/ai_report_body_widget.h"
#include "app/ai/blocks/media_preview_panels.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/project_workspace_helper.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The name serves as both object name and style selector, so the border and background apply to
// the box itself and are not inherited by the labels inside it.
QWidget *docsPreviewBox(QWidget *parent, const QString &name)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    // Makes a bare QWidget paint the background given by its style sheet.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: rgba(255,255,255,8); border: 1px solid rgba(213,210,208,43);"
                                      " border-radius: 8px; }")
                           .arg(name));
    return box;
}

} // namespace

DocsPreviewWidget::DocsPreviewWidget(const QString &path, const std::optional<QString> &projectRoot,
                                     const QColor &background, int diagramHeightLimit,
                                     std::function<void()> editSource, QWidget *parent)
    : QWidget(parent), m_path(path), m_projectRoot(projectRoot), m_background(background),
      m_diagramHeightLimit(diagramHeightLimit), m_editSource(std::move(editSource))
{
    setObjectName(QStringLiteral("docsPreview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Has to follow the creation of the layout, which build() fetches with layout() and casts
    // without a check.
    build();
}

// Can run more than once: whatever an earlier run placed in the column is removed first.
void DocsPreviewWidget::build()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    // takeAt hands over the layout item but leaves its widget a child of this one, so both are
    // deleted; otherwise the old message would stay visible under the new content.
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString &path = m_path;
    // No value means the file could not be read and leads to "File not found". An existing but
    // blank file gives a value and ends in "Empty docs preview" below.
    const std::optional<QString> text = _readContent(path, m_projectRoot);
    if (!text) {
        column->addWidget(MediaPreviewPanels::message(QStringLiteral("description"), QStringLiteral("File not found"),
                                                      path, this));
        pullMissingCloudFile();
        return;
    }
    const DocsPreviewKind kind = DocsPreviewHelper::kindForPath(path);
    // A diagram file is not searched for a report. Markdown is, since a plan may carry one in a
    // fence among its prose.
    const std::optional<AiReport> report =
        kind == DocsPreviewKind::mermaid ? std::nullopt : DocsPreviewHelper::parseReportContent(*text);
    const QStringList diagrams = DocsPreviewHelper::extractMermaidSources(*text, path);
    const QString prose = kind == DocsPreviewKind::markdown ? DocsPreviewHelper::markdownProse(*text) : QString();
    if (!report && diagrams.isEmpty() && prose.isEmpty()) {
        column->addWidget(MediaPreviewPanels::message(QStringLiteral("account_tree"),
                                                      QStringLiteral("Empty docs preview"), path, this));
        return;
    }
    // A report that parsed but holds nothing gets no card, and the header treats the file as
    // having no report.
    const bool showsReport = report && !report->isEmpty();
    m_header = _header(kind, static_cast<int>(diagrams.size()), showsReport, m_editSource);
    column->addWidget(m_header);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("docsPreviewBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(16);
    // The block's first parent is this widget; adding it to the layout moves it under the scrolled
    // content. The order on screen is prose, report, diagrams.
    if (!prose.isEmpty())
        body->addWidget(_proseBlock(prose));
    if (showsReport)
        body->addWidget(_reportCard(*report));
    AiMermaidDiagramSettings settings;
    settings.maxHeight = m_diagramHeightLimit;
    settings.openInEditor = false;
    settings.interactiveZoom = false;
    settings.fillParent = false;
    for (const QString &source : diagrams)
        body->addWidget(new AiMermaidDiagramWidget(source, settings, content));
    // Takes up the spare height when the content is shorter than the view, so the blocks stay at
    // the top instead of spreading out.
    body->addStretch(1);
    // The content gets its layout before it is handed to the scroll area, as QScrollArea requires
    // for the content to be sized properly.
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
}

// Applies to cloud projects alone, and only to plain relative paths, the same condition under
// which _readContent looks in the cache. A local file that is missing keeps its message.
void DocsPreviewWidget::pullMissingCloudFile()
{
    // Once per preview: a pull that fails, or brings nothing, leaves the
    // message as it is instead of asking again on every build.
    if (m_pullStarted || !m_projectRoot || !CloudWorkspaceHelper::isVirtualRoot(*m_projectRoot) ||
        !PathConfinement::isPlainRelative(m_path))
        return;
    const QString projectId = CloudWorkspaceHelper::projectIdFromRoot(*m_projectRoot).value_or(QString()).trimmed();
    if (projectId.isEmpty())
        return;
    // Set before the task starts, because the task ends in build(), which comes back here if the
    // file is still unreadable.
    m_pullStarted = true;
    spawn(pullAndRebuild(projectId), QStringLiteral("DocsPreviewWidget.pull"));
}

// The id is taken by value so that it lives in the coroutine for as long as the pull lasts.
QCoro::Task<void> DocsPreviewWidget::pullAndRebuild(QString projectId)
{
    // The preview may be closed during the wait. The path is copied for the same reason: after the
    // wait, no member may be read before self has been checked.
    QPointer<DocsPreviewWidget> self(this);
    const QString path = m_path;
    try {
        QCoro::Task<void> pulling = CloudWorkspaceFileCache::pullPathsFromGateway(QStringList{path}, projectId);
        co_await std::move(pulling);
    } catch (...) {
        // Nothing of the widget is touched on this branch, so it holds even when the preview is
        // already gone.
        log(QStringLiteral("DocsPreviewWidget.pull: ") + errorText(std::current_exception()));
        co_return;
    }
    if (!self)
        co_return;
    // The cache is asked directly, since a pull can finish without error and still not bring this
    // file.
    const bool arrived = CloudWorkspaceFileCache::content(path).has_value();
    if (arrived)
        self->build();
}

// The file's kind by name decides first; report and diagram count matter for markdown only. There,
// a report with two diagrams reads "Plan / diagram doc", a report alone "Plan doc", three diagrams
// alone "Diagrams (3)". One diagram, or prose with none, reads "Diagram doc".
QString DocsPreviewWidget::kindLabel(DocsPreviewKind kind, bool hasReport, int diagramCount)
{
    switch (kind) {
    case DocsPreviewKind::mermaid:
        return QStringLiteral("Diagram");
    case DocsPreviewKind::report:
        return QStringLiteral("Analytics report");
    case DocsPreviewKind::markdown:
        break;
    }
    if (hasReport)
        return diagramCount > 0 ? QStringLiteral("Plan / diagram doc") : QStringLiteral("Plan doc");
    if (diagramCount < 2)
        return QStringLiteral("Diagram doc");
    return QStringLiteral("Diagrams (%1)").arg(diagramCount);
}

// The root chooses the source: a virtual root means the cloud cache, any other the disk. Without a
// root there is nothing to read from.
std::optional<QString> DocsPreviewWidget::_readContent(const QString &path, const std::optional<QString> &projectRoot)
{
    if (!projectRoot)
        return std::nullopt;
    if (CloudWorkspaceHelper::isVirtualRoot(*projectRoot)) {
        if (!PathConfinement::isPlainRelative(path))
            return std::nullopt;
        // No value here means the file is not in the cache yet, which is what makes build() start
        // a pull.
        return CloudWorkspaceFileCache::content(path);
    }
    // Confined to the project: a path that climbs out, or a link that leads
    // out, reads nothing.
    const std::optional<QString> absolute = ProjectWorkspaceHelper::absoluteFilePath(*projectRoot, path);
    if (!absolute)
        return std::nullopt;
    return ProjectWorkspaceHelper::_readTextFileSync(*absolute);
}

QLabel *DocsPreviewWidget::fileNameLabel(const QString &path, QWidget *parent)
{
    QLabel *name = MediaPreviewPanels::plainLabel(ProjectWorkspaceHelper::fileNameForPath(path),
                                                  CustomTextSize::size12(parent), QFont::DemiBold, OrvaneColors::text,
                                                  parent);
    name->setObjectName(QStringLiteral("docsFileName"));
    name->setMinimumWidth(0);
    // With an ignored width hint and a minimum of zero, a long file name can be squeezed by the
    // layout instead of forcing the whole preview wider.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return name;
}

QPushButton *DocsPreviewWidget::textButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #F26623; font-weight: 600; border: none;"
                                         " padding: 2px 6px; background: transparent; }"));
    return button;
}

QWidget *DocsPreviewWidget::_header(DocsPreviewKind kind, int diagramCount, bool showsReport,
                                    std::function<void()> editSource)
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("docsPreviewHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto *icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("docsHeaderIcon"));
    const QString glyph = showsReport ? QStringLiteral("assessment") : QStringLiteral("account_tree");
    // A pixmap does not tell which glyph it shows, so the name is kept beside it as a property.
    icon->setProperty("iconName", glyph);
    icon->setPixmap(OrvaneIcons::pixmap(glyph, 16, rgba(OrvaneColors::accent)));
    row->addWidget(icon);
    row->addWidget(fileNameLabel(m_path, header), 1);
    QLabel *label = MediaPreviewPanels::plainLabel(kindLabel(kind, showsReport, diagramCount),
                                                   CustomTextSize::size10(header), QFont::DemiBold,
                                                   OrvaneColors::mutedText, header);
    label->setObjectName(QStringLiteral("docsKindLabel"));
    row->addWidget(label);
    // An empty callback means no button, so the lambda below can call it without a check.
    if (editSource) {
        QPushButton *edit = textButton(QStringLiteral("Edit source"), header);
        edit->setObjectName(QStringLiteral("docsEditSource"));
        // The callback is copied into the connection because the parameter ends with this
        // function. With the header as context, the connection goes when a rebuild deletes the
        // header.
        connect(edit, &QPushButton::clicked, header, [editSource] { editSource(); });
        row->addWidget(edit);
    }
    return header;
}

// Makes one label for each non-blank line and leaves blank ones out. Apart from headings the
// markup is not interpreted: "- item" appears as typed.
QWidget *DocsPreviewWidget::_proseBlock(const QString &prose)
{
    QWidget *box = docsPreviewBox(this, QStringLiteral("docsProseBlock"));
    auto *lines = new QVBoxLayout(box);
    lines->setContentsMargins(14, 12, 14, 12);
    lines->setSpacing(4);
    static const QRegularExpression headingMarks(QStringLiteral("^#+\\s*"));
    for (const QString &line : prose.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        qsizetype indent = 0;
        while (indent < line.size() && line[indent].isSpace())
            ++indent;
        const QString lead = line.mid(indent);
        QLabel *shown = nullptr;
        // Levels look alike and a space after the marks is not required: "## Plan" shows as "Plan"
        // and "#tag" as "tag", both bold. Indentation before the marks is dropped.
        if (lead.startsWith(QLatin1Char('#'))) {
            QString heading = lead;
            heading.remove(headingMarks);
            shown = MediaPreviewPanels::plainLabel(heading.trimmed(), CustomTextSize::size13(box), QFont::Bold,
                                                   OrvaneColors::text, box);
            shown->setProperty("heading", true);
        } else {
            // Indentation is kept: it is part of what the author wrote.
            shown = MediaPreviewPanels::plainLabel(line, CustomTextSize::size12(box), QFont::Normal,
                                                   OrvaneColors::mutedText, box);
            shown->setProperty("heading", false);
        }
        shown->setObjectName(QStringLiteral("docsProseLine"));
        shown->setWordWrap(true);
        lines->addWidget(shown);
    }
    return box;
}

QWidget *DocsPreviewWidget::_reportCard(const AiReport &report)
{
    QWidget *box = docsPreviewBox(this, QStringLiteral("docsReportCard"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(12);
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    auto *icon = new QLabel(box);
    icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("assessment"), 14, rgba(OrvaneColors::accent)));
    row->addWidget(icon);
    // A blank title falls back to "Report", so the card has a heading in any case; a blank score
    // simply gets no label.
    const QString title = report.title.trimmed().isEmpty() ? QStringLiteral("Report") : report.title.trimmed();
    QLabel *titleLabel =
        MediaPreviewPanels::plainLabel(title, CustomTextSize::size13(box), QFont::Bold, OrvaneColors::text, box);
    titleLabel->setObjectName(QStringLiteral("docsReportTitle"));
    row->addWidget(titleLabel, 1);
    if (!report.score.trimmed().isEmpty()) {
        QLabel *score = MediaPreviewPanels::plainLabel(report.score, CustomTextSize::size12(box), QFont::Bold,
                                                       OrvaneColors::accent, box);
        score->setObjectName(QStringLiteral("docsReportScore"));
        row->addWidget(score);
    }
    column->addLayout(row);
    column->addWidget(new AiReportBodyWidget(report, box));
    return box;
}

void DocsPreviewWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    // The line lies on the header's last pixel row: for a header 40 pixels high at the top,
    // bottom() is 39. It is painted on this widget, beneath the header, and shows through because
    // the header fills no background of its own.
    if (m_header)
        painter.fillRect(QRectF(0, m_header->geometry().bottom(), width(), 1), rgba(OrvaneColors::hairline));
}

} // namespace orvane
