// The editor binding's inline AI diff: while a file's review is open the
// document shows what the change added and removed against the baseline.
#include "app/ide/editor/orvane_ruruv_editor_widget.h"

#include "app/core/after_frame.h"
#include "app/ide/editor/ruruv_inline_diff_helper.h"
#include "app/ide/session/controller_ide_session.h"
#include "scrivet/core/scrivet_controller.h"

#include <QHash>

namespace orvane {

void OrvaneRuruvEditorWidget::_scheduleInlineDiffPaint()
{
    // A keystroke asks from several places; one pass a frame is enough.
    if (m_inlineDiffQueued)
        return;
    m_inlineDiffQueued = true;
    afterFrame(this, [this] {
        m_inlineDiffQueued = false;
        if (!m_disposing)
            _paintInlineDiff();
    });
}

void OrvaneRuruvEditorWidget::_paintInlineDiff()
{
    // A text still being prepared is painted once it is in.
    if (!_controller || m_preparing)
        return;
    const bool reviewOpen = m_session.isDiffReviewOpen(m_path);
    const std::optional<QString> baseline = reviewOpen ? m_session.aiDiffBaselineForPath(m_path) : std::nullopt;
    if (reviewOpen && baseline) {
        const QString text = _controller->text();
        // Hashes, not texts: a build checks on every pass while a review is open.
        const size_t signature = qHashMulti(0, qHash(*baseline), qHash(text));
        if (_inlineDiffSignature == signature)
            return;
        _inlineDiffSignature = signature;
        const RuruvInlineDiff diff = RuruvInlineDiffHelper::compute(text, *baseline);
        _controller->setGitDiffDecorations(diff.added, diff.removed);
        return;
    }
    if (reviewOpen || _inlineDiffSignature) {
        _inlineDiffSignature.reset();
        _controller->clearGitDiffDecorations();
    }
}

} // namespace orvane
