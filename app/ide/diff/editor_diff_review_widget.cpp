/*
 * Draws the review bar and mirrors an EditorDiffReviewState into it. The constructor builds the
 * child widgets, connects the state's signal to _sync() and only then mounts the state, because
 * mounting can signal at once. From there data flows one way: _sync() reads the whole state on
 * each signal, and the chips and the close button call back into the state without changing the
 * bar themselves. Diff colours come from the palette and can be replaced later, while the frame,
 * the icons and the path take theirs from OrvaneColors.
 */
#include "app/ide/diff/editor_diff_review_widget.h"

#include "app/ai/blocks/code_diff_count_badge.h"
#include "app/core/spawn.h"
#include "app/ide/diff/editor_diff_review_action_chip.h"
#include "app/ide/diff/editor_diff_review_state.h"
#include "app/ide/editor/code_editor_theme_palette.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The path keeps its whole text for reading; the label shows what fits.
class EditorDiffReviewPathLabel : public QLabel {
public:
    explicit EditorDiffReviewPathLabel(const QString &path, QWidget *parent) : QLabel(parent), m_path(path)
    {
        // A path may contain characters that look like markup; plain text shows them literally.
        setTextFormat(Qt::PlainText);
        setText(path);
        setMinimumWidth(24);
        // The full path's width is ignored as a size hint, so a long path cannot widen the bar;
        // the label takes whatever the row has left over.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // The text is shortened on each paint to the current width, so a resize needs no extra
        // handling. Elision is on the right: a path that does not fit loses its end, while text()
        // still returns all of it.
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         fontMetrics().elidedText(m_path, Qt::ElideRight, width()));
    }

private:
    QString m_path;
};

} // namespace

EditorDiffReviewWidget::EditorDiffReviewWidget(const QString &path, ControllerIdeSession &session,
                                               EditorDiffReviewServices &services, const CodeDiffPalette &palette,
                                               QWidget *parent)
    : QWidget(parent), m_palette(palette)
{
    // The bar is the parent, so Qt deletes the state together with it.
    m_state = new EditorDiffReviewState(path, session, services, this);
    setObjectName(QStringLiteral("editorDiffReviewBar"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(10, 6, 8, 6);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    column->addLayout(row);

    auto *icon = new QLabel(m_content);
    icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("difference"), 14, QColor::fromRgba(OrvaneColors::mutedText)));
    row->addWidget(icon);
    m_pathLabel = new EditorDiffReviewPathLabel(m_state->path(), m_content);
    m_pathLabel->setObjectName(QStringLiteral("editorDiffReviewPath"));
    QPalette ink = m_pathLabel->palette();
    ink.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::text));
    m_pathLabel->setPalette(ink);
    row->addWidget(m_pathLabel, 1);

    // Counts, chips and the close button scroll sideways on a narrow bar.
    auto *scroll = new QScrollArea(m_content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The strip grows with the viewport, and its leading stretch pushes the controls to the right
    // edge. Once the viewport is narrower than the strip's minimum width, the strip keeps that
    // width and scrolls.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    OrvaneFocusRing::leaveOutOfTabOrder(scroll);
    auto *strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto *actions = new QHBoxLayout(strip);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(6);
    actions->addStretch(1);
    // The flag tells the two badges apart: true counts added lines, false removed ones. The zeros
    // are replaced by the first _sync().
    m_additions = new CodeDiffCountBadge(0, m_palette, true, strip);
    m_deletions = new CodeDiffCountBadge(0, m_palette, false, strip);
    m_additions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_deletions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    actions->addWidget(m_additions);
    actions->addWidget(m_deletions);
    m_streamingLabel = new QLabel(QStringLiteral("Streaming…"), strip);
    m_streamingLabel->setObjectName(QStringLiteral("editorDiffReviewStreaming"));
    m_streamingLabel->setTextFormat(Qt::PlainText);
    QFont small = m_streamingLabel->font();
    small.setPixelSize(10);
    m_streamingLabel->setFont(small);
    QPalette muted = m_streamingLabel->palette();
    muted.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::faintText));
    m_streamingLabel->setPalette(muted);
    actions->addWidget(m_streamingLabel);
    m_reject = new EditorDiffReviewActionChip(QStringLiteral("Reject all"), m_palette.deletion,
                                              m_palette.removedBackground, strip);
    m_reject->setObjectName(QStringLiteral("editorDiffReviewReject"));
    m_accept = new EditorDiffReviewActionChip(QStringLiteral("Accept all"), m_palette.addition,
                                              m_palette.addedBackground, strip);
    m_accept->setObjectName(QStringLiteral("editorDiffReviewAccept"));
    actions->addWidget(m_reject);
    actions->addWidget(m_accept);
    m_close = new QToolButton(strip);
    m_close->setObjectName(QStringLiteral("editorDiffReviewClose"));
    m_close->setAutoRaise(true);
    m_close->setIcon(QIcon(OrvaneIcons::pixmap(QStringLiteral("close"), 14, QColor::fromRgba(OrvaneColors::mutedText))));
    m_close->setToolTip(QStringLiteral("Close review"));
    m_close->setCursor(Qt::PointingHandCursor);
    actions->addWidget(m_close);
    // The strip was created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(strip);
    // The scroll area fills its widget's ground; the bar's own shows through.
    strip->setAutoFillBackground(false);
    // Measured after every control has been added, since the hint covers the tallest of them; a
    // hint of 24 gives a height of 26. It is not measured again, so showing or hiding the
    // streaming label later leaves the bar's height alone.
    scroll->setFixedHeight(strip->sizeHint().height() + 2);
    row->addWidget(scroll, 0);

    m_errorLabel = new QLabel(m_content);
    m_errorLabel->setObjectName(QStringLiteral("editorDiffReviewError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(small);
    QPalette alarm = m_errorLabel->palette();
    alarm.setColor(QPalette::WindowText, m_palette.deletion);
    m_errorLabel->setPalette(alarm);
    column->addWidget(m_errorLabel);

    connect(m_close, &QToolButton::clicked, this, [this] { m_state->closeReview(); });
    // Must follow the creation of every child, because _sync() uses the badges, chips and labels
    // without null checks, and must come before mount(), which can already send the signal.
    connect(m_state, &EditorDiffReviewState::changed, this, &EditorDiffReviewWidget::_sync);
    m_state->mount();
    _sync();
}

EditorDiffReviewWidget::~EditorDiffReviewWidget() = default;

// Translates an editor theme into the colours the diff widgets use, so that the bar matches the
// code beneath it.
CodeDiffPalette EditorDiffReviewWidget::paletteFromTheme(const CodeEditorThemePalette &theme)
{
    CodeDiffPalette palette;
    palette.background = QColor::fromRgba(theme.background);
    palette.text = QColor::fromRgba(theme.text);
    palette.addedBackground = QColor::fromRgba(theme.diffAddedBackground);
    palette.addition = QColor::fromRgba(theme.diffAdded);
    palette.removedBackground = QColor::fromRgba(theme.diffRemovedBackground);
    palette.deletion = QColor::fromRgba(theme.diffRemoved);
    // The theme colours for added and removed text serve twice: as they are for the text, and
    // faded by a factor of 0.4 for the highlights.
    palette.addedHighlight = CodeDiffPalette::faded(palette.addition, 0.4);
    palette.removedHighlight = CodeDiffPalette::faded(palette.deletion, 0.4);
    palette.gutter = QColor::fromRgba(theme.lineNumber);
    // Several token names share one theme colour, for example "string" and "subst", or "literal"
    // and "built_in", so a change of that colour shows in all of them.
    palette.syntax = {
        {QStringLiteral("keyword"), QColor::fromRgba(theme.keyword)},
        {QStringLiteral("literal"), QColor::fromRgba(theme.literal)},
        {QStringLiteral("built_in"), QColor::fromRgba(theme.literal)},
        {QStringLiteral("string"), QColor::fromRgba(theme.string)},
        {QStringLiteral("subst"), QColor::fromRgba(theme.string)},
        {QStringLiteral("number"), QColor::fromRgba(theme.number)},
        {QStringLiteral("title.function"), QColor::fromRgba(theme.function)},
        {QStringLiteral("meta"), QColor::fromRgba(theme.meta)},
        {QStringLiteral("type"), QColor::fromRgba(theme.type)},
        {QStringLiteral("title.class"), QColor::fromRgba(theme.className)},
        {QStringLiteral("title.class.inherited"), QColor::fromRgba(theme.className)},
        {QStringLiteral("comment"), QColor::fromRgba(theme.comment)},
        {QStringLiteral("punctuation"), QColor::fromRgba(theme.punctuation)},
        {QStringLiteral("attr"), QColor::fromRgba(theme.attribute)},
        {QStringLiteral("attribute"), QColor::fromRgba(theme.attribute)},
    };
    return palette;
}

void EditorDiffReviewWidget::setDiffPalette(const CodeDiffPalette &palette)
{
    m_palette = palette;
    // The badges, chips and error label were given their colours when they were built, so storing
    // the new palette alone would not recolour them.
    m_additions->setDiffPalette(palette);
    m_deletions->setDiffPalette(palette);
    m_reject->setColours(palette.deletion, palette.removedBackground);
    m_accept->setColours(palette.addition, palette.addedBackground);
    QPalette alarm = m_errorLabel->palette();
    alarm.setColor(QPalette::WindowText, palette.deletion);
    m_errorLabel->setPalette(alarm);
    update();
}

QRect EditorDiffReviewWidget::overlayGeometry(int editorWidth) const
{
    // An editor 400 wide gives a bar at 8, 8 that is 384 wide. One 10 wide would give -6, which is
    // raised to 0. The height follows the present size hint, which changes as the content or the
    // error text appears, so the geometry has to be asked for again then.
    return {kOverlayInset, kOverlayInset, std::max(0, editorWidth - 2 * kOverlayInset), sizeHint().height()};
}

// Copies everything from the state each time instead of tracking what changed, so it can be called
// any number of times with the same result.
void EditorDiffReviewWidget::_sync()
{
    m_showing = m_state->isVisible();
    // Only the content is hidden, not the bar itself; paintEvent() leaves out the background to
    // match.
    m_content->setVisible(m_showing);
    m_additions->setCount(m_state->diff().additions);
    m_deletions->setCount(m_state->diff().deletions);
    const bool streaming = m_state->isStreamingRecent();
    m_streamingLabel->setVisible(streaming);
    // Being busy switches both chips off, so a second click cannot start another accept or reject
    // while one is running. They come back when the state signals that it is done or that
    // streaming is no longer recent.
    const bool enabled = !streaming && !m_state->isBusy();
    // A chip without an action is disabled; its action starts the flow and
    // the state reports the outcome.
    m_reject->setAction(enabled ? std::function<void()>([this] {
        // Started without waiting for it. The coroutine guards its own state object, so the bar
        // may be deleted while files are still being restored.
        spawn(m_state->rejectAll(), QStringLiteral("EditorDiffReviewWidget.rejectAll"));
    })
                                : std::function<void()>());
    m_accept->setAction(enabled ? std::function<void()>([this] {
        spawn(m_state->acceptAll(), QStringLiteral("EditorDiffReviewWidget.acceptAll"));
    })
                                : std::function<void()>());
    const QStringList &errors = m_state->errors();
    // One line for each file that could not be restored. The label is hidden when there are none,
    // so it takes no room in the column.
    m_errorLabel->setText(errors.join(QLatin1Char('\n')));
    m_errorLabel->setVisible(!errors.isEmpty());
    update();
}

void EditorDiffReviewWidget::paintEvent(QPaintEvent *)
{
    // Without this an empty rounded box would stay over the editor after the content is hidden.
    if (!m_showing)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // The half-pixel inset keeps the antialiased edge inside the widget, and the bottom stops 1
    // pixel short to leave room for the line below. In a bar of 200 by 40 the box runs from 0.5,
    // 0.5 to 199.5, 39.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1), 8, 8);
    painter.fillPath(box, QColor::fromRgba(OrvaneColors::raisedSurface));
    painter.setPen(QPen(QColor::fromRgba(OrvaneColors::hairline), 1));
    // At a height of 40 the line lies at 39.5, the middle of the last pixel row, so a pen 1 wide
    // fills exactly that row. It starts and ends 8 in from the sides, where the corners of radius
    // 8 begin to curve.
    painter.drawLine(QPointF(8, height() - 0.5), QPointF(width() - 8, height() - 0.5));
}

} // namespace orvane
