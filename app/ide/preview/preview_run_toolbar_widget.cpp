/*
 * Shows a badge and a row of icon buttons that follow the debug session. The controller's change
 * signal runs rebuild(), which compares a small tuple with the one the buttons were last made from
 * and replaces them only when it differs. The start and refresh buttons spawn coroutines that
 * await the unsaved-files gate before they touch the session. Those coroutines keep the sources
 * alive with their own shared_ptr and watch the widget through a QPointer, since the widget may be
 * deleted while they are suspended.
 */
#include "app/ide/preview/preview_run_toolbar_widget.h"

#include "app/core/spawn.h"
#include "app/ide/controller_debug.h"
#include "app/ide/preview/preview_run_helper.h"
#include "app/ide/preview/preview_scale_down_box.h"
#include "app/toolchain/hosted_preview_error_helper.h"
#include "app/ui/ide_panel_header.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <algorithm>

namespace orvane {

namespace {

struct PreviewRunBadge {
    const char *label;
    QRgb color;
};

// Colours are 0xAARRGGBB: 0x99D5D2D0 is a grey at alpha 0x99, which is 153 of 255 or 60 percent,
// while those starting with 0xFF are opaque.
PreviewRunBadge previewRunBadgeFor(DebugSessionState state)
{
    switch (state) {
    case DebugSessionState::idle:
        return {"Ready", 0x99D5D2D0};
    case DebugSessionState::starting:
        return {"Preparing", 0xFFF7951F};
    case DebugSessionState::running:
        return {"Live", 0xFF3FB950};
    case DebugSessionState::paused:
        return {"Paused", 0xFFF26623};
    case DebugSessionState::stopped:
        return {"Stopped", 0x99D5D2D0};
    case DebugSessionState::failed:
        return {"Failed", 0xFFF26623};
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return {"Ready", 0x99D5D2D0};
}

} // namespace

// The badge goes into the row first and rebuild() appends after it, so the buttons stay to its
// right however often they are replaced.
PreviewRunToolbarWidget::PreviewRunToolbarWidget(std::shared_ptr<PreviewRunToolbarSources> sources, PreviewTargetPlatform target,
                                                 bool withoutScaleDown, QWidget *parent)
    : QWidget(parent), m_sources(std::move(sources)), m_target(target), m_scalesItself(!withoutScaleDown)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Created without a parent: the scale-down box or the outer layout adopts it below.
    auto *rowWidget = new QWidget();
    m_row = new QHBoxLayout(rowWidget);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    if (m_scalesItself)
        outer->addWidget(new PreviewScaleDownBox(rowWidget));
    else
        outer->addWidget(rowWidget);
    m_badge = new QWidget(rowWidget);
    auto *badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(6);
    m_badgeDot = new QLabel(m_badge);
    m_badgeDot->setFixedSize(6, 6);
    m_badgeText = new QLabel(m_badge);
    m_badgeText->setTextFormat(Qt::PlainText);
    // Small and muted: the badge is a note beside the buttons, not a title.
    QPalette badgePalette = m_badgeText->palette();
    badgePalette.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::mutedText));
    m_badgeText->setPalette(badgePalette);
    QFont badgeFont = m_badgeText->font();
    // setPixelSize needs a value above zero; a scaled size such as 0.4 would round to 0, so 1 is
    // the floor.
    badgeFont.setPixelSize(std::max(1, qRound(CustomTextSize::size11(this))));
    m_badgeText->setFont(badgeFont);
    badgeRow->addWidget(m_badgeDot);
    badgeRow->addWidget(m_badgeText);
    m_row->addWidget(m_badge);
    m_row->addSpacing(6);
    // The signal reports later changes only, so the first set of buttons comes from the direct
    // call below. m_shape is still empty then, which keeps that call from returning early.
    connect(&m_sources->debug(), &ChangeNotifier::changed, this, &PreviewRunToolbarWidget::rebuild);
    rebuild();
}

QString PreviewRunToolbarWidget::statusLabel() const { return m_badgeText->text(); }

QString PreviewRunToolbarWidget::badgeToolTip() const { return m_badge->toolTip(); }

// The match is exact, and the tooltip moves with the state: the refresh button answers to "Reload
// preview" in a live state other than starting, and to another label while starting.
IdePanelHeaderIconButton *PreviewRunToolbarWidget::button(const QString &label) const
{
    for (IdePanelHeaderIconButton *b : m_buttons) {
        if (b->tooltipText() == label)
            return b;
    }
    return nullptr;
}

void PreviewRunToolbarWidget::rebuild()
{
    // Each log line of a build notifies; the buttons only change with the
    // state, whether there is an address and whether there is a project.
    const DebugSessionModel &current = m_sources->debug().session();
    const std::optional<QString> currentRoot = m_sources->projectRoot();
    // A blank address or root counts as missing: a running session whose address is "  " in an
    // open project gives {running, false, true}.
    const std::tuple<DebugSessionState, bool, bool> shape{current.state,
                                                          !current.previewUrl.value_or(QString()).trimmed().isEmpty(),
                                                          currentRoot && !currentRoot->trimmed().isEmpty()};
    if (m_shape && *m_shape == shape) {
        // The error text is not part of the shape, so the tooltip is brought up to date even when
        // the buttons stay.
        m_badge->setToolTip(current.errorMessage.value_or(QString()).trimmed());
        return;
    }
    m_shape = shape;
    for (IdePanelHeaderIconButton *old : std::as_const(m_buttons)) {
        m_row->removeWidget(old);
        // Hidden at once: until the deferred delete it would still draw
        // over the row's new buttons.
        old->hide();
        // Deferred because a click on this very button may have led here, with its handler still
        // on the stack.
        old->deleteLater();
    }
    m_buttons.clear();
    const DebugSessionModel &session = m_sources->debug().session();
    const bool live = DebugSessionModel::isLive(session.state);
    QPointer<PreviewRunToolbarWidget> self(this);
    auto add = [this](const QString &label, const QString &icon, std::optional<QColor> color,
                      std::function<void()> action) {
        IdePanelHeaderIconButton::Options options;
        options.tooltip = label;
        options.icon = icon;
        options.color = color;
        // addWidget moves the button from this widget into the row widget, so it is scaled
        // together with the badge.
        auto *button = new IdePanelHeaderIconButton(options, std::move(action), this);
        m_row->addWidget(button);
        m_buttons.append(button);
    };
    if (live) {
        // An address that is already there while starting means an earlier preview is being built
        // again: starting with an address reads "Rebuilding preview", starting without one reads
        // "Refresh when the preview is live".
        const bool rebuilding = !session.previewUrl.value_or(QString()).trimmed().isEmpty();
        const QString label = session.state != DebugSessionState::starting
                                  ? QStringLiteral("Reload preview")
                                  : rebuilding ? QStringLiteral("Rebuilding preview")
                                               : QStringLiteral("Refresh when the preview is live");
        // Stays empty in a live state other than running, so the button keeps its place and label
        // but has no action to run.
        std::function<void()> refresh;
        if (session.state == DebugSessionState::running)
            refresh = [self] {
                if (self)
                    spawn(self->runRefresh(), QStringLiteral("PreviewRunToolbarWidget.refresh"));
            };
        add(label, QStringLiteral("refresh"), std::nullopt, refresh);
    } else {
        // Likewise left empty when canStart refuses, for example because of what it finds in the
        // root or the session.
        std::function<void()> start;
        const std::optional<QString> root = m_sources->projectRoot();
        if (PreviewRunHelper::canStart(root, session))
            start = [self] {
                if (self)
                    spawn(self->runStart(), QStringLiteral("PreviewRunToolbarWidget.start"));
            };
        add(QStringLiteral("Run preview"), QStringLiteral("play_arrow"), QColor::fromRgba(0xFF3FB950), start);
    }
    // Tested apart from the live branch, so Stop depends on canStop alone and can stand beside
    // either button.
    if (PreviewRunHelper::canStop(session)) {
        ControllerDebug *debug = &m_sources->debug();
        add(QStringLiteral("Stop preview"), QStringLiteral("stop"), QColor::fromRgba(0xFFF26623),
            [debug] { spawn(debug->stopDebug(), QStringLiteral("PreviewRunToolbarWidget.stop")); });
    }
    const PreviewRunBadge badge = previewRunBadgeFor(session.state);
    m_badgeText->setText(QString::fromLatin1(badge.label));
    // HexArgb keeps the alpha, so 0x99D5D2D0 becomes #99d5d2d0. A 3px radius on the 6px label
    // makes the dot a circle.
    m_badgeDot->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;").arg(QColor::fromRgba(badge.color).name(QColor::HexArgb)));
    const QString error = session.errorMessage.value_or(QString()).trimmed();
    m_badge->setToolTip(error);
}

// Passes the gate, brings up the design surface, starts the session and, when that ends in the
// out-of-memory error, offers the dialog. It ends quietly with no project, on a refusal or once
// the widget is gone.
QCoro::Task<void> PreviewRunToolbarWidget::runStart()
{
    const std::shared_ptr<PreviewRunToolbarSources> sources = m_sources;
    const std::optional<QString> root = sources->projectRoot();
    if (!root || root->trimmed().isEmpty())
        co_return;
    QPointer<PreviewRunToolbarWidget> self(this);
    QCoro::Task<bool> confirming = sources->confirmUnsavedSaves(this);
    const bool proceed = co_await std::move(confirming);
    // self is tested before anything reads a member: m_target is only read after the gate, so a
    // target set while the question was open is the one started.
    if (!self || !proceed)
        co_return;
    sources->showDesignSurface();
    ControllerDebug &debug = sources->debug();
    QCoro::Task<void> starting = debug.startDebug(*root, m_target);
    co_await std::move(starting);
    // The widget serves as the dialog's context below, so it must still exist after the start.
    if (!self)
        co_return;
    const std::optional<ProjectModel> project = sources->openProject();
    // An absent error message compares unequal, so a session without an error skips the dialog.
    if (debug.session().errorMessage == HostedPreviewErrorHelper::outOfMemoryMessage && project) {
        QCoro::Task<void> offering = sources->showOutOfMemoryDialog(this, *project);
        co_await std::move(offering);
    }
}

// Takes the same gate as runStart() but needs no root, since it restarts the session the
// controller already has.
QCoro::Task<void> PreviewRunToolbarWidget::runRefresh()
{
    const std::shared_ptr<PreviewRunToolbarSources> sources = m_sources;
    QPointer<PreviewRunToolbarWidget> self(this);
    QCoro::Task<bool> confirming = sources->confirmUnsavedSaves(this);
    const bool proceed = co_await std::move(confirming);
    if (!self || !proceed)
        co_return;
    sources->debug().hotRestartDebug();
}

} // namespace orvane
