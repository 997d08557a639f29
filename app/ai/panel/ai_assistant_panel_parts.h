#pragma once

#include "app/ai/model/ai_agent_mode.h"
#include "app/ui/orvane_animation_controller.h"

#include <QString>
#include <QWidget>

#include <optional>

class QGraphicsOpacityEffect;
class QLabel;

namespace orvane {

class OrvaneInkWell;
class OrvaneShimmerText;

// The four states of the transcript area.
enum class AiChatTranscriptPane { noOpenConversation, loading, empty, ready };

// What decides the transcript area's state, read from the assistant.
struct AiChatTranscriptPaneInputs {
    bool conversationOpen = false;
    bool transcriptEmpty = true;
    bool streaming = false;
    bool finishing = false;
    bool selectedChatDraft = false;
    bool selectedChatMessagesLoading = false;
    bool filesLoading = false;
    bool chatsLoading = false;
    bool restorePending = false;
};

struct AiChatTranscriptPaneX {
    static AiChatTranscriptPane paneFor(const AiChatTranscriptPaneInputs &in);
};

// Title and guidance of the empty chat state.
struct AiEmptyChatTexts {
    QString title;
    QString guidance;

    friend bool operator==(const AiEmptyChatTexts &, const AiEmptyChatTexts &) = default;
};

struct AiEmptyChatTextsX {
    // `screenTitle` counts only on the design surface.
    static AiEmptyChatTexts textsFor(bool hasConversation, bool designSurface, const std::optional<QString> &screenTitle,
                                     AiAgentMode mode);
};

namespace assistant_panel {

// Places an overlay of the transcript for the point `t` (0 hidden .. 1 in
// place) of its show: it rises from `slideDistance` below `restingPos` and
// fades in; while it is not shown it lets clicks through to the transcript.
void applyOverlaySlideFade(QWidget *overlay, QGraphicsOpacityEffect *fade, const QPoint &restingPos, double t,
                           double slideDistance, bool shown);

// Starts the overlay's show or hide, with `current` its shown flag; false
// when it is already on its way there.
bool startOverlayTransition(OrvaneAnimationController &transition, bool &current, bool shown);

// Icon, title and one line of guidance in the middle of an empty body.
class EmptyChatState : public QWidget {
    Q_OBJECT
public:
    explicit EmptyChatState(QWidget *parent = nullptr);
    void setContent(const AiEmptyChatTexts &texts, bool designSurface);
    QString title() const;
    QString guidance() const;
    QString iconName() const { return m_iconName; }

private:
    QWidget *m_icon;
    QLabel *m_title;
    QLabel *m_guidance;
    QString m_iconName;
};

// "Loading conversation…" shimmering in the middle of the body.
class ChatHydratingPlaceholder : public QWidget {
    Q_OBJECT
public:
    static inline const QString text = QStringLiteral("Loading conversation…");
    explicit ChatHydratingPlaceholder(QWidget *parent = nullptr);
    OrvaneShimmerText *shimmer() const { return m_shimmer; }

private:
    OrvaneShimmerText *m_shimmer;
};

// A gradient from the panel's background at the transcript's edge to
// transparent towards the middle; draws nothing while hidden content is absent.
class ChatListEdgeFade : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeHeight = 36;
    ChatListEdgeFade(Qt::Edge edge, QWidget *parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Edge m_edge;
    bool m_active = false;
};

// The round "Scroll to latest" button; slides and fades in and out.
class ScrollToBottomButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int buttonSize = 32;
    static constexpr qint64 transitionMs = 160;
    explicit ScrollToBottomButton(QWidget *parent = nullptr);
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    // 0 hidden .. 1 fully in place.
    double transition() const { return m_transition.value(); }
    OrvaneInkWell *inkWell() const { return m_inkWell; }
    // The resting place's top-left in the parent; the slide is drawn from there.
    void setRestingPos(const QPoint &pos);

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTransition();

    OrvaneInkWell *m_inkWell;
    QGraphicsOpacityEffect *m_fade = nullptr;
    OrvaneAnimationController m_transition;
    QPoint m_restingPos;
    bool m_shown = false;
};

} // namespace assistant_panel

} // namespace orvane
