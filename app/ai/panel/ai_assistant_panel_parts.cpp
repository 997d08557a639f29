/*
 * Decides which pane the chat transcript shows, words its empty states, and supplies small widgets
 * drawn in or over the transcript. The two X helpers are pure choices from their arguments: one
 * picks the pane, the other the title and guidance that EmptyChatState::setContent then puts on
 * its labels. The edge fades and the scroll button are overlays that keep their own shown or
 * active state and repaint or move only through their setters. Both free overlay functions take
 * the caller's state as arguments: startOverlayTransition flips the flag and sets the animation
 * running, and applyOverlaySlideFade turns the animation value into position, opacity and
 * visibility.
 */
#include "app/ai/panel/ai_assistant_panel_parts.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_curves.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_plain_tooltip.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_values.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace orvane {

// The open conversation is judged first, and anything in it or under way in it wins over every
// loading flag. So a streaming reply stays on ready even while files load. With no conversation
// open, only the chat and file loads can give the loading pane; the other two flags matter just
// for an open one.
AiChatTranscriptPane AiChatTranscriptPaneX::paneFor(const AiChatTranscriptPaneInputs &in)
{
    // Quiet means nothing to draw and nothing on its way. An empty transcript whose reply is still
    // streaming or finishing is not quiet, so the empty state does not flash over a reply.
    const bool quiet = in.transcriptEmpty && !in.streaming && !in.finishing;
    if (in.conversationOpen) {
        if (!quiet)
            return AiChatTranscriptPane::ready;
        const bool anyLoading =
            in.selectedChatMessagesLoading || in.filesLoading || in.chatsLoading || in.restorePending;
        // A draft has nothing to load: its empty state shows at once.
        if (in.selectedChatDraft || !anyLoading)
            return AiChatTranscriptPane::empty;
        return AiChatTranscriptPane::loading;
    }
    if (quiet && (in.chatsLoading || in.filesLoading))
        return AiChatTranscriptPane::loading;
    return AiChatTranscriptPane::noOpenConversation;
}

// The checks run from widest to narrowest: no conversation beats the design surface, which beats
// the mode. On the design surface the mode is therefore ignored, and screenTitle is read nowhere
// else.
AiEmptyChatTexts AiEmptyChatTextsX::textsFor(bool hasConversation, bool designSurface,
                                             const std::optional<QString> &screenTitle, AiAgentMode mode)
{
    if (!hasConversation) {
        return {QStringLiteral("No open conversations"),
                designSurface ? QStringLiteral("Start a conversation with + to design the selected screen.")
                              : QStringLiteral("Start a new conversation with + to begin chatting.")};
    }
    if (designSurface) {
        const QString title = QStringLiteral("What should we design?");
        if (screenTitle)
            return {title, QStringLiteral("Design \"") + *screenTitle +
                               QStringLiteral("\" — describe the look, layout, or flow.")};
        return {title, QStringLiteral("Select a screen on the canvas, then describe the look, layout, or flow.")};
    }
    const QString title = QStringLiteral("What should we build?");
    // There is no default label, so compilers that check enum switches can point out a mode
    // without a text. The return after the switch covers a value outside the listed modes with a
    // title and no guidance.
    switch (mode) {
    case AiAgentMode::auto_:
        return {title, QStringLiteral("Orvane picks the right mode — build, fix, plan, or answer.")};
    case AiAgentMode::agent:
        return {title, QStringLiteral("Describe a feature and Orvane will scaffold it in real time.")};
    case AiAgentMode::plan:
        return {title, QStringLiteral("Get a step-by-step plan, then click Build when ready.")};
    case AiAgentMode::debug:
        return {title, QStringLiteral("Paste an error or describe a bug — hypothesize, reproduce, then fix.")};
    case AiAgentMode::multitask:
        return {title, QStringLiteral("List independent tasks — Orvane fans them out via parallel workers.")};
    case AiAgentMode::ask:
        return {title, QStringLiteral("Ask anything about your project — read-only; no files will change.")};
    }
    return {title, QString()};
}

namespace assistant_panel {

namespace {

QLabel *panelTextLabel(QWidget *parent, double size, int weight, bool muted)
{
    auto *label = new QLabel(parent);
    // Screen titles come from the user's files.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(orvaneFont(size, weight));
    // The palette is copied, changed and set back, because the label hands out its own as
    // read-only. Roles other than the text colour stay as they were.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, rgba(muted ? OrvaneColors::mutedText : OrvaneColors::text));
    label->setPalette(pal);
    return label;
}

class EmptyStateIcon : public QWidget {
public:
    explicit EmptyStateIcon(QWidget *parent) : QWidget(parent) { setFixedSize(26, 26); }
    void setIconName(const QString &name)
    {
        m_name = name;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        OrvaneIcons::paint(painter, rect(), m_name, 26, rgba(OrvaneColors::mutedText));
    }

private:
    QString m_name;
};

} // namespace

EmptyChatState::EmptyChatState(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EmptyChatState"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Too small a body scrolls the block instead of clipping it.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content widget stretches to the viewport, which gives the two equal stretches in its
    // column room to centre the block vertically. Once the block is taller than the viewport the
    // stretches shrink to nothing and it scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(0);
    column->addStretch(1);
    auto *icon = new EmptyStateIcon(content);
    m_icon = icon;
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    m_title = panelTextLabel(content, CustomTextSize::size14(this), 600, false);
    m_title->setObjectName(QStringLiteral("EmptyChatStateTitle"));
    column->addWidget(m_title);
    column->addSpacing(6);
    m_guidance = panelTextLabel(content, CustomTextSize::size12(this), 400, true);
    m_guidance->setObjectName(QStringLiteral("EmptyChatStateGuidance"));
    column->addWidget(m_guidance);
    column->addStretch(1);
    // Comes after the column is filled: a scroll area needs the content's layout in place before
    // it takes the widget. It also becomes the owner of content, which was made without a parent.
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

// The flag picks only the icon, so the caller must pass texts made for the same surface.
void EmptyChatState::setContent(const AiEmptyChatTexts &texts, bool designSurface)
{
    m_iconName = designSurface ? QStringLiteral("dashboard_customize") : QStringLiteral("auto_awesome");
    // The cast holds because the constructor stores an EmptyStateIcon in m_icon.
    static_cast<EmptyStateIcon *>(m_icon)->setIconName(m_iconName);
    if (m_title->text() != texts.title)
        m_title->setText(texts.title);
    if (m_guidance->text() != texts.guidance)
        m_guidance->setText(texts.guidance);
}

QString EmptyChatState::title() const { return m_title->text(); }
QString EmptyChatState::guidance() const { return m_guidance->text(); }

ChatHydratingPlaceholder::ChatHydratingPlaceholder(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChatHydratingPlaceholder"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_shimmer = new OrvaneShimmerText(text, this);
    QLabel *label = m_shimmer->label();
    label->setTextFormat(Qt::PlainText);
    QFont font = orvaneFont(CustomTextSize::size13(this), 400);
    font.setItalic(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
    label->setPalette(pal);
    layout->addWidget(m_shimmer, 0, Qt::AlignCenter);
}

ChatListEdgeFade::ChatListEdgeFade(Qt::Edge edge, QWidget *parent) : QWidget(parent), m_edge(edge)
{
    setObjectName(edge == Qt::TopEdge ? QStringLiteral("ChatListTopFade") : QStringLiteral("ChatListBottomFade"));
    // The strip lies over the list, so clicks and wheel turns must pass through to what is
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedHeight(fadeHeight);
}

// An inactive fade stays a visible widget and just paints nothing, so its geometry does not
// change.
void ChatListEdgeFade::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void ChatListEdgeFade::paintEvent(QPaintEvent *)
{
    if (!m_active)
        return;
    QPainter painter(this);
    const QColor solid = rgba(OrvaneColors::baseSurface);
    // The same colour at zero alpha, so only the opacity varies along the gradient and no other
    // tint appears midway.
    QColor clear = solid;
    clear.setAlpha(0);
    QLinearGradient gradient(0, 0, 0, fadeHeight);
    gradient.setColorAt(0, m_edge == Qt::TopEdge ? solid : clear);
    gradient.setColorAt(1, m_edge == Qt::TopEdge ? clear : solid);
    painter.fillRect(rect(), gradient);
}

namespace {

class ChevronGlyph : public QWidget {
public:
    explicit ChevronGlyph(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        OrvaneIcons::paint(painter, rect(), QStringLiteral("keyboard_arrow_down"), 16, rgba(OrvaneColors::text));
    }
};

// Fast at first, then settling: at t = 0.5 the result is 1 - 0.125 = 0.875.
double easeOutCubic(double t)
{
    const double u = 1.0 - t;
    return 1.0 - u * u * u;
}

} // namespace

// Draws one moment of the transition, with t from 0 (gone) to 1 (at rest). At t = 0.5 and a slide
// distance of 20, the remaining slide is 0.125 * 20 = 2.5, rounded to 3 pixels below the resting
// place.
void applyOverlaySlideFade(QWidget *overlay, QGraphicsOpacityEffect *fade, const QPoint &restingPos, double t,
                           double slideDistance, bool shown)
{
    const double slide = (1.0 - easeOutCubic(t)) * slideDistance;
    overlay->move(restingPos.x(), restingPos.y() + int(std::lround(slide)));
    // Follows the target state, not t: an overlay that is fading out lets clicks through from the
    // start, though it can still be seen.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    fade->setOpacity(OrvaneCurves::easeOut(t));
    // Hidden fully at zero, so an overlay that has faded out takes no part in painting.
    overlay->setVisible(t > 0.0);
}

// Returns true only when the target changed, which tells the caller to apply the new state at
// once. A repeated request leaves a running animation alone.
bool startOverlayTransition(OrvaneAnimationController &transition, bool &current, bool shown)
{
    if (current == shown)
        return false;
    current = shown;
    if (shown)
        transition.forward();
    else
        transition.reverse();
    return true;
}

ScrollToBottomButton::ScrollToBottomButton(QWidget *parent)
    : QWidget(parent), m_transition(this, transitionMs)
{
    setObjectName(QStringLiteral("ScrollToBottomButton"));
    setFixedSize(buttonSize, buttonSize);
    auto *box = new QWidget;
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(new ChevronGlyph(box), 0, Qt::AlignCenter);
    m_inkWell = new OrvaneInkWell(box, this);
    m_inkWell->setCircle(true).setCanRequestFocus(false);
    connect(m_inkWell, &OrvaneInkWell::tapped, this, &ScrollToBottomButton::tapped);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_inkWell);
    setOrvanePlainToolTip(this, QStringLiteral("Scroll to latest"));
    // The effect must exist before the first applyTransition call below, which sets its opacity.
    m_fade = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(m_fade);
    m_transition.setOnTick([this] { applyTransition(); });
    applyTransition();
}

void ScrollToBottomButton::setShown(bool shown)
{
    // Applied without waiting for a tick, since the mouse setting depends on m_shown and must
    // change right away.
    if (startOverlayTransition(m_transition, m_shown, shown))
        applyTransition();
}

// Callers place the button through here and not with move(), because each tick recomputes the
// position from m_restingPos plus the slide.
void ScrollToBottomButton::setRestingPos(const QPoint &pos)
{
    m_restingPos = pos;
    applyTransition();
}

void ScrollToBottomButton::applyTransition()
{
    // From 35 % of its height below its place.
    applyOverlaySlideFade(this, m_fade, m_restingPos, m_transition.value(), 0.35 * buttonSize, m_shown);
}

void ScrollToBottomButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole outline inside
    // the widget instead of cutting it at the edges.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1.0));
    painter.setBrush(rgba(OrvaneColors::raisedSurface));
    painter.drawEllipse(circle);
}

} // namespace assistant_panel

} // namespace orvane
