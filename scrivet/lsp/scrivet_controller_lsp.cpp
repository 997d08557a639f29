#include "scrivet/core/scrivet_controller.h"

#include "scrivet/core/scalar_text.h"
#include "scrivet/core/scrivet_host.h"
#include "scrivet/lsp/lsp_paths.h"
#include "scrivet/lsp/lsp_workspace_edit.h"

#include <QJsonDocument>

#include <algorithm>

namespace orvane {

namespace {

QString lspActionAsText(const QVariant &action)
{
    if (action.typeId() == QMetaType::QVariantMap || action.typeId() == QMetaType::QVariantList ||
        action.typeId() == QMetaType::QVariantHash)
        return QString::fromUtf8(QJsonDocument::fromVariant(action).toJson(QJsonDocument::Compact));
    return action.toString();
}

} // namespace

QCoro::Task<bool> ScrivetController::applyWorkspaceEdit(QVariant action)
{
    if (_openedFile.isEmpty())
        co_return false;
    auto applied = std::make_shared<bool>(false);
    auto run = [this, action, applied]() -> QCoro::Task<void> {
        // Read whole before the first edit: a malformed part fails here.
        const LspWorkspaceEditPlan plan = parseLspWorkspaceEditAction(action, lspFileUri(_openedFile));
        if (!plan.edits.isEmpty() && _applyLspTextEdits(plan.edits))
            *applied = true;
        // The editor runs no commands; one asked for is acknowledged.
        if (plan.command)
            *applied = true;
        if (!*applied)
            ScrivetHost::log(QStringLiteral("Code action produced no edits or command: ") + lspActionAsText(action));
        co_return;
    };
    QCoro::Task<void> preserving = _runPreservingEditorViewport(run);
    co_await std::move(preserving);
    co_return *applied;
}

QCoro::Task<void> ScrivetController::_runPreservingEditorViewport(std::function<QCoro::Task<void>()> action)
{
    autoScrollHold = true;
    const qint64 caret = std::clamp<qint64>(_selection().extentOffset, 0, length());
    const qint64 line = getLineAtOffset(caret);
    const qint64 column = caret - getLineStartOffset(line);
    std::optional<std::pair<double, double>> scroll;
    if (_viewportScrollCapture)
        scroll = _viewportScrollCapture();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> task = action();
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    _restoreViewport(line, column, scroll);
    if (failure)
        std::rethrow_exception(failure);
}

void ScrivetController::_restoreViewport(qint64 line, qint64 column, std::optional<std::pair<double, double>> scroll)
{
    const qint64 lastLine = std::max<qint64>(0, lineCount() - 1);
    line = std::clamp<qint64>(line, 0, lastLine);
    column = std::clamp<qint64>(column, 0, _lineLength(line));
    setSelectionSilently(EditorSelection::collapsed(getLineStartOffset(line) + column));
    autoScrollHold = false;
    if (!scroll || !_viewportScrollRestore)
        return;
    _viewportScrollRestore(scroll->first, scroll->second);
    // The view lays the edited text out in the next frame, which can clamp
    // the offsets to a range that was still the old one: jump again after it.
    ScrivetHost::afterFrame(this, [this, offsets = *scroll] {
        if (!_disposed && _viewportScrollRestore)
            _viewportScrollRestore(offsets.first, offsets.second);
    });
}

bool ScrivetController::_applyLspTextEdits(const QList<LspTextEdit> &edits)
{
    if (edits.isEmpty())
        return false;
    const qint64 lastLine = std::max<qint64>(0, lineCount() - 1);
    // The protocol counts characters in UTF-16 units of the line; the
    // document counts scalars.
    const auto offsetOf = [this, lastLine](qint64 line, qint64 character) {
        line = std::clamp<qint64>(line, 0, lastLine);
        const QString text = getLineText(line);
        const qint64 unit = std::clamp<qint64>(character, 0, text.size());
        return getLineStartOffset(line) + ScalarText::toScalar(text, unit);
    };
    struct Converted {
        qint64 start;
        qint64 end;
        qsizetype order;
        QString text;
    };
    std::vector<Converted> converted;
    converted.reserve(edits.size());
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const LspTextEdit &edit = edits[i];
        const qint64 start = offsetOf(edit.startLine, edit.startCharacter);
        const qint64 end = std::max(start, offsetOf(edit.endLine, edit.endCharacter));
        converted.push_back(Converted{start, end, i, edit.newText});
    }
    // From the end, so the offsets of the edits not yet applied stay valid;
    // of two at one offset the later is applied first and ends up after it.
    std::sort(converted.begin(), converted.end(), [](const Converted &a, const Converted &b) {
        return a.start != b.start ? a.start > b.start : a.order > b.order;
    });
    // One code action, one undo step.
    std::optional<CompoundOperationHandle> step;
    if (_undoController && converted.size() > 1)
        step = _undoController->beginCompoundOperation();
    struct StepScope {
        std::optional<CompoundOperationHandle> &step;
        ~StepScope()
        {
            if (step)
                step->end();
        }
    } scope{step};
    for (const Converted &edit : converted)
        _replaceRange(edit.start, edit.end, edit.text, true, false);
    return true;
}

} // namespace orvane
