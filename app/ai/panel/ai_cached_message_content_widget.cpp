/*
 * Shows one stored reply, either as a message body built from its parsed display record or as a
 * placeholder while there is no record. The record comes from a shared display cache: the row
 * peeks first and asks for an asynchronous resolve on a miss. Cache notices and finished resolves
 * both store the record and end in the same build step. That step compares a key of what the row
 * shows, so repeated calls with nothing new cost little. Bodies for rows out of view are rationed
 * per frame through a counter all rows share.
 */
#include "app/ai/panel/ai_cached_message_content_widget.h"

#include "app/ai/panel/ai_stable_chat_row_loader.h"

#include "app/ai/blocks/ai_message_block_factory.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_transcript.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/controller/ai_turn_file_baselines.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/markup/ai_message_display_cache.h"
#include "app/ai/markup/ai_stream_display_fast_path.h"
#include "app/ai/panel/ai_assistant_message_body.h"
#include "app/ai/panel/ai_assistant_message_shell.h"
#include "app/core/after_frame.h"
#include "app/core/errors.h"
#include "app/core/spawn.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_shimmer.h"

#include <qcoro/qcorofuture.h>

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {
namespace {

// Shown while a stored reply has no display record: "Loading message…"
// behind a busy mark while it resolves, "Message unavailable" once it failed.
class LoadingAssistantMessagePlaceholder final : public QWidget {
public:
    // The italic label takes all the spare width, so the row keeps its shape with or without the
    // busy mark. Both texts are constants of the content widget.
    LoadingAssistantMessagePlaceholder(bool loading, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("loading-assistant-message-placeholder"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 4, 14, 4);
        row->setSpacing(0);
        if (loading) {
            row->addWidget(new AiStableChatRowLoader(this), 0, Qt::AlignVCenter);
            row->addSpacing(8);
        }
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(loading ? AiCachedMessageContentWidget::loadingText
                               : AiCachedMessageContentWidget::unavailableText);
        QFont font = label->font();
        font.setItalic(true);
        font.setPixelSize(12);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
        label->setPalette(palette);
        row->addWidget(label, 1);
    }
};

// QMap iterates in key order, so equal maps give equal lists whatever the order of insertion.
AiFileContents cachedContentFileList(const QMap<QString, QString> &files)
{
    AiFileContents list;
    list.reserve(files.size());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        list.append({it.key(), it.value()});
    return list;
}

// The cache's own words for a request it gave up on; the view asks again.
bool isRetryableResolveFailure(const std::exception_ptr &failure)
{
    // Rethrowing is the way to read the type behind an exception_ptr. The pointer must not be null
    // here. Any other exception ends in the catch-all and counts as final.
    try {
        std::rethrow_exception(failure);
    } catch (const OrvaneError &error) {
        const QString message = error.message();
        return error.kind() == OrvaneError::Kind::State
               && (message.contains(QLatin1String("resolve cancelled"))
                   || message.contains(QLatin1String("resolve dropped")));
    } catch (...) {
    }
    return false;
}

// Bodies built for replies out of view since the last frame.
struct OffscreenBodyShare {
    int built = 0;
    bool resetQueued = false;
};

// One counter for the whole process, so the limit holds across all rows together and not for each
// one.
OffscreenBodyShare &offscreenBodyShare()
{
    static OffscreenBodyShare share;
    return share;
}

} // namespace

// Binds the row to the process-wide cache and the standard block factory. The other constructor
// takes both from the caller.
AiCachedMessageContentWidget::AiCachedMessageContentWidget(ControllerAiAssistant &controller,
                                                           AiCachedMessageContentInputs inputs, QWidget *parent)
    : AiCachedMessageContentWidget(controller, AiMessageDisplayCache::instance(), AiMessageBlockFactory::standard(),
                                   std::move(inputs), parent)
{
}

AiCachedMessageContentWidget::AiCachedMessageContentWidget(ControllerAiAssistant &controller,
                                                           AiMessageDisplayCache &cache,
                                                           AiMessageBlockFactory &factory,
                                                           AiCachedMessageContentInputs inputs, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_cache(cache), m_factory(factory), m_inputs(std::move(inputs))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The row is the connection's context object, so notices stop reaching it once it is
    // destroyed.
    connect(&m_cache, &ChangeNotifier::changed, this, [this] { _onCacheUpdated(); });
    _hydrateFromCacheIfPossible();
    // Without a record the resolve starts after this frame; until then the
    // row is loading, not unavailable.
    _loading = !_display;
    _build();
    // Runs even after a hit above: the resolve then peeks again and rebuilds only if the content
    // differs by that time.
    AfterFrame::schedule(this, [this] { _resolveDisplay(); });
}

AiCachedMessageContentWidget::~AiCachedMessageContentWidget() = default;

AiAssistantMessageBody *AiCachedMessageContentWidget::body() const
{
    // The shell's child may also be the placeholder; the cast then gives null, which tells _build
    // to make a new body.
    return _cachedShell ? qobject_cast<AiAssistantMessageBody *>(_cachedShell->child()) : nullptr;
}

void AiCachedMessageContentWidget::setInputs(AiCachedMessageContentInputs inputs)
{
    // Compared before the move below, which replaces the old inputs and empties the new ones.
    const bool newText =
        inputs.message.uid != m_inputs.message.uid || inputs.displayContent != m_inputs.displayContent;
    m_inputs = std::move(inputs);
    if (newText) {
        _hydrateFromCacheIfPossible();
        _resolveDisplay();
    }
    // Runs for unchanged text too, since flags such as the dimming or the recovery may have
    // changed. After a resolve that already built, the key check makes this call return early.
    _build();
}

QMap<QString, QString> AiCachedMessageContentWidget::_fileBaselinesOf(ControllerAiAssistant &controller,
                                                                     const MessageModel &message)
{
    return controller.fileBaselines().fileBaselinesForDisplayCache(message.uid, message.fileBaselines);
}

QMap<QString, QString> AiCachedMessageContentWidget::_fileBaselines() const
{
    return _fileBaselinesOf(m_controller, m_inputs.message);
}

std::optional<ParsedAiChatDisplay> AiCachedMessageContentWidget::peekShared(ControllerAiAssistant &controller,
                                                                          const MessageModel &message,
                                                                          const QString &displayContent)
{
    // Answers without a row existing. The baselines are derived as a row derives its own, so both
    // look the reply up by the same uid, text and files.
    return AiMessageDisplayCache::instance().peekParsed(message.uid, displayContent,
                                                  cachedContentFileList(_fileBaselinesOf(controller, message)));
}

std::optional<ParsedAiChatDisplay> AiCachedMessageContentWidget::_peek(const QMap<QString, QString> &baselines)
{
    return m_cache.peek(m_inputs.message.uid, m_inputs.displayContent, cachedContentFileList(baselines));
}

void AiCachedMessageContentWidget::_hydrateFromCacheIfPossible()
{
    // A miss changes nothing: a record already shown stays until another replaces it.
    std::optional<ParsedAiChatDisplay> hit = _peek(_fileBaselines());
    if (!hit)
        return;
    _display = std::make_shared<const ParsedAiChatDisplay>(std::move(*hit));
    _loading = false;
}

bool AiCachedMessageContentWidget::_resolveWithHighPriority() const
{
    // Found through the transcript's index: every row of a long transcript
    // asks this, and a walk of the list each time adds up.
    AiAssistantTranscript &transcript = m_controller.transcript();
    const qsizetype index = transcript._indexOfMessageUid(m_inputs.message.uid);
    // A message missing from the transcript has a negative index and counts as urgent, as do the
    // last ones. Were the tail 8 in a transcript of 50, indexes 42 to 49 would qualify.
    return index < 0 || index >= transcript._messages.size() - highPriorityTail;
}

void AiCachedMessageContentWidget::_resolveDisplay()
{
    const std::optional<QString> projectTypeId = m_controller.core()._selectedProjectTypeId();
    const AiFileContents baselines = cachedContentFileList(_fileBaselines());
    std::optional<ParsedAiChatDisplay> hit = m_cache.peek(m_inputs.message.uid, m_inputs.displayContent, baselines);
    if (hit) {
        // Peeks hand out copies: "the same record" is the same content.
        const bool differs =
            !_display || AiStreamDisplayFastPath::fingerprint(*hit) != AiStreamDisplayFastPath::fingerprint(*_display);
        _resolving = false;
        if (differs || _loading) {
            _display = std::make_shared<const ParsedAiChatDisplay>(std::move(*hit));
            _loading = false;
            _build();
        }
        return;
    }
    // Marks this request as the newest. If request 1 is pending when request 2 starts, the answer
    // to 1 finds the generation at 2 and is dropped.
    const qint64 generation = ++_resolveGeneration;
    _resolving = true;
    // Reached with neither a record nor loading after an earlier failure: the row goes back from
    // unavailable to loading.
    if (!_display && !_loading) {
        _loading = true;
        _build();
    }
    QFuture<ParsedAiChatDisplay> future =
        m_cache.resolve(baselines, baselines, _resolveWithHighPriority(), m_inputs.message.uid, projectTypeId,
                        m_inputs.displayContent);
    spawn(_awaitResolve(QPointer<AiCachedMessageContentWidget>(this), std::move(future), generation),
          QStringLiteral("AiCachedMessageContentWidget.resolve"));
}

// Static, with a guarded pointer, because the row may be deleted while the coroutine is suspended.
// The future and the generation are taken by value and live in the coroutine's frame.
QCoro::Task<void> AiCachedMessageContentWidget::_awaitResolve(QPointer<AiCachedMessageContentWidget> self,
                                                              QFuture<ParsedAiChatDisplay> future, qint64 generation)
{
    std::optional<ParsedAiChatDisplay> result;
    std::exception_ptr failure;
    try {
        ParsedAiChatDisplay value = co_await future;
        result = std::move(value);
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer resolve (or a gone view) owns the row now.
    if (!self || self->_resolveGeneration != generation)
        co_return;
    // A resolve the cache gave up on is asked again: the row still settles.
    self->_resolving = !result && failure && isRetryableResolveFailure(failure);
    if (result) {
        // The cache's notice of this very result usually came first and the
        // row already shows it; building the body again would only repeat it.
        if (self->_display && !self->_loading && self->_showsSameRecord(*result))
            co_return;
        self->_display = std::make_shared<const ParsedAiChatDisplay>(std::move(*result));
        self->_loading = false;
        self->_build();
        co_return;
    }
    // Without a result the failure is set, so it can be rethrown here. The generation is checked
    // again in the callback, as a newer request may start during the wait.
    if (isRetryableResolveFailure(failure)) {
        AfterFrame::schedule(self, [self, generation] {
            if (self && self->_resolveGeneration == generation)
                self->_resolveDisplay();
        });
        co_return;
    }
    // A final failure leaves a shown record alone. Only a row with nothing to show turns to the
    // unavailable text.
    if (!self->_display) {
        self->_loading = false;
        self->_build();
    }
}

// The summary and the question count are compared first, so the fingerprints are needed only when
// those agree.
bool AiCachedMessageContentWidget::_showsSameRecord(const ParsedAiChatDisplay &record) const
{
    return _display && record.summaryText == _display->summaryText
           && record.questions.size() == _display->questions.size()
           && AiStreamDisplayFastPath::fingerprint(record) == AiStreamDisplayFastPath::fingerprint(*_display);
}

void AiCachedMessageContentWidget::_onCacheUpdated()
{
    if (!m_cache.noticeConcerns(m_inputs.message.uid))
        return;
    // A notice without a record for this text is ignored; the pending resolve still settles the
    // row.
    std::optional<ParsedAiChatDisplay> hit = _peek(_fileBaselines());
    if (!hit)
        return;
    if (_display && hit->summaryText == _display->summaryText && hit->activities.size() == _display->activities.size()
        && hit->questions.size() == _display->questions.size())
        return;
    _display = std::make_shared<const ParsedAiChatDisplay>(std::move(*hit));
    _loading = false;
    _build();
}

void AiCachedMessageContentWidget::_build()
{
    // The record enters by its address, not its content. Storing an equal copy would therefore
    // rebuild the body, which is why callers compare content before replacing it.
    const size_t key = qHashMulti(0, m_inputs.message.uid, m_inputs.displayContent,
                                  reinterpret_cast<quintptr>(_display.get()), m_inputs.excludedFromContext, _loading,
                                  m_inputs.showCompletedActions, m_inputs.waitingForQuestionAnswer,
                                  bool(m_inputs.onDeleteTurn), m_inputs.recovery ? m_inputs.recovery->shownKey() : size_t(0));
    if (_cachedShell && _cachedShellKey == key)
        return;
    // Must come before the key is stored: a postponed build would otherwise find its own key and
    // return without building. Placeholders have no record and are not held back.
    if (_display && _waitsForFrameShare())
        return;
    _cachedShellKey = key;
    if (!_cachedShell) {
        _cachedShell = new AiAssistantMessageShell(nullptr, false, this);
        layout()->addWidget(_cachedShell);
    }
    _cachedShell->setDimmed(m_inputs.excludedFromContext);
    if (!_display) {
        _cachedShell->setChild(new LoadingAssistantMessagePlaceholder(_loading, nullptr));
        return;
    }
    AiAssistantMessageBodyInputs inputs;
    inputs.message = m_inputs.message;
    inputs.display = _display;
    inputs.isStreaming = false;
    inputs.excludedFromContext = m_inputs.excludedFromContext;
    inputs.onToggleContext = m_inputs.onToggleContext;
    inputs.onDeleteTurn = m_inputs.onDeleteTurn;
    inputs.recovery = m_inputs.recovery;
    inputs.showCompletedActions = m_inputs.showCompletedActions;
    inputs.waitingForQuestionAnswer = m_inputs.waitingForQuestionAnswer;
    inputs.projectRoot = m_controller.environment().ide().projectRoot();
    inputs.assistant = &m_controller;
    // An existing body takes the new inputs in place, so the widget is kept and not made again.
    if (AiAssistantMessageBody *current = body()) {
        current->setInputs(std::move(inputs));
        return;
    }
    _cachedShell->setChild(new AiAssistantMessageBody(std::move(inputs), m_factory, nullptr));
}

// True means the build is put off and a later call is already queued.
bool AiCachedMessageContentWidget::_waitsForFrameShare()
{
    // A row not yet in a shown window (being made, or drawn alone) builds at
    // once: the list that places it already spreads its rows over frames.
    if (!window()->isVisible())
        return false;
    OffscreenBodyShare &share = offscreenBodyShare();
    if (!share.resetQueued) {
        share.resetQueued = true;
        // No row is given as context, because the reset must still happen if the row that queued
        // it is deleted.
        AfterFrame::scheduleNextFrame(nullptr, [] { offscreenBodyShare() = OffscreenBodyShare{}; });
    }
    const bool inView = !visibleRegion().isEmpty();
    // With a limit of 2 and five rows out of view asking in one frame, the first two build and
    // three wait.
    if (inView || share.built < offscreenBodiesPerFrame) {
        ++share.built;
        return false;
    }
    // Several calls in one frame queue a single retry. It reads the inputs and the record as they
    // are then, so nothing stale is built.
    if (!m_buildQueued) {
        m_buildQueued = true;
        AfterFrame::scheduleNextFrame(this, [this] {
            m_buildQueued = false;
            _build();
        });
    }
    return true;
}

} // namespace orvane
