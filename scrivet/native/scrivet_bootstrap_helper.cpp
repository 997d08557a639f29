/*
 * Starts the native text core and gives its callers a future for the result. A call gets a ready
 * true, the future of the attempt under way, or a new attempt run by a coroutine that resolves a
 * shared promise. The outcome lands in one static state, where success is kept and a failure makes
 * room for another try.
 */
#include "scrivet/native/scrivet_bootstrap_helper.h"

#include "scrivet/core/scrivet_host.h"
#include "scrivet/core/scrivet_spawn.h"
#include "scrivet/native/editor_native_lib.h"

#include <QPromise>

namespace orvane {

namespace {

struct BootstrapState {
    bool isInitialized = false;
    std::optional<QString> lastError;
    std::optional<QFuture<bool>> inFlight;
    std::function<QCoro::Task<void>()> init;
};

BootstrapState &bootstrapState()
{
    static BootstrapState state;
    return state;
}

QString bootstrapErrorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

QFuture<bool> ScrivetBootstrapHelper::ensureInitialized()
{
    BootstrapState &state = bootstrapState();
    if (state.isInitialized)
        return QtFuture::makeReadyFuture(true);
    if (state.inFlight)
        return *state.inFlight;
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    // Stored before the coroutine is called, because a QCoro task runs at once up to its first
    // suspension: a failure in that stretch clears inFlight, and storing it afterwards would leave
    // later calls with a finished false.
    state.inFlight = future;
    scrivetSpawn(_initialize(promise), QStringLiteral("ScrivetBootstrapHelper._initialize"));
    return future;
}

bool ScrivetBootstrapHelper::isInitialized() { return bootstrapState().isInitialized; }

std::optional<QString> ScrivetBootstrapHelper::lastError() { return bootstrapState().lastError; }

void ScrivetBootstrapHelper::setInitializerForTest(std::function<QCoro::Task<void>()> init)
{
    bootstrapState().init = std::move(init);
}

// Drops the replaced init too, so a test sets its own after this call.
void ScrivetBootstrapHelper::resetForTest() { bootstrapState() = BootstrapState(); }

bool ScrivetBootstrapHelper::_isAlreadyInitializedError(const QString &text)
{
    return text.contains(EditorNativeLib::kAlreadyInitializedMessage);
}

QCoro::Task<void> ScrivetBootstrapHelper::_initialize(std::shared_ptr<QPromise<bool>> promise)
{
    BootstrapState &state = bootstrapState();
    auto succeed = [&] {
        state.isInitialized = true;
        state.lastError.reset();
        promise->addResult(true);
        promise->finish();
    };
    QString errorText;
    try {
        if (state.init)
            co_await state.init();
        else
            co_await EditorNativeLib::instance().init();
        succeed();
        co_return;
    } catch (...) {
        // Only the text is taken here: C++ forbids co_await inside a handler, and the crash report
        // below is awaited.
        errorText = bootstrapErrorText(std::current_exception());
    }
    // A core that was already up counts as success: callers get true and no crash is reported.
    if (_isAlreadyInitializedError(errorText)) {
        succeed();
        co_return;
    }
    state.lastError = errorText;
    // Cleared before the report is awaited, so a call arriving meanwhile starts a fresh attempt;
    // holders of this future get false once the report is done.
    state.inFlight.reset();
    // No stack trace travels with a C++ exception; the line keeps its shape.
    const QString trace;
    ScrivetHost::log(QStringLiteral("ScrivetBootstrapHelper: scrivet native library initialization failed: ") +
                     errorText + QStringLiteral("\n") + trace);
    co_await ScrivetHost::reportCrash(QStringLiteral("44993"),
                                      QStringLiteral("ScrivetBootstrapHelper._initialize EditorNativeLib.init"),
                                      errorText, trace);
    promise->addResult(false);
    promise->finish();
}

} // namespace orvane
