/*
 * Runs diagram jobs through a single web page, one at a time. request joins or creates a job and
 * queues it, pump starts the next job once the page is ready and nothing is being drawn, and
 * drawJob sends the scripts and polls for the picture. A result arrives either from that poll or
 * from the page's own channels, and finish closes the job whichever came first. m_generation moves
 * whenever a drawing starts or ends, which is how a suspended drawJob learns that it is no longer
 * wanted. Listeners may call back into the renderer, so several steps work on copies.
 */
#include "app/ai/blocks/mermaid_diagram_renderer.h"

#include "app/ai/blocks/mermaid_webview_helper.h"
#include "app/core/after_frame.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/embedded_web_view_controller.h"
#include "app/platform/embedded_web_view_platform.h"
#include "app/platform/embedded_web_view_platform_helper.h"
#include "app/ui/orvane_colors.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace orvane {

namespace {
// Hands out the pointer by reference so that shared and resetShared work on the same slot. Being a
// raw pointer, it is not deleted at program exit.
MermaidDiagramRenderer *&mermaidRendererSlot()
{
    static MermaidDiagramRenderer *slot = nullptr;
    return slot;
}
} // namespace

MermaidDiagramRenderer &MermaidDiagramRenderer::shared()
{
    auto *&slot = mermaidRendererSlot();
    if (!slot)
        slot = new MermaidDiagramRenderer();
    return *slot;
}

void MermaidDiagramRenderer::resetShared()
{
    // The slot is emptied before the destructor runs, so a call to shared during teardown gets a
    // new renderer and not the dying one.
    delete std::exchange(mermaidRendererSlot(), nullptr);
}

MermaidDiagramRenderer::~MermaidDiagramRenderer()
{
    if (m_page)
        m_page->dispose();
}

// The flag comes first at a fixed length, so one source asked for in both sizes makes two separate
// jobs, each with its own heights and picture.
QString MermaidDiagramRenderer::keyFor(const QString &source, bool naturalSize)
{
    return (naturalSize ? QStringLiteral("1\n") : QStringLiteral("0\n")) + source;
}

Subscription MermaidDiagramRenderer::request(const QString &source, bool naturalSize, Listener listener)
{
    const QString key = keyFor(source, naturalSize);
    // Looking up an unknown key inserts an empty pointer, which the code below fills with a new
    // job.
    std::shared_ptr<Job> &slot = m_jobs[key];
    // A source whose page failed is tried again by the next view that asks.
    if (slot && slot->done && (slot->unavailable || slot->engineFailed))
        slot.reset();
    if (!slot) {
        slot = std::make_shared<Job>();
        slot->key = key;
        slot->source = source;
        slot->naturalSize = naturalSize;
        m_queue.push_back(key);
    }
    // Holds the job itself, because a listener called from replay may ask for other work and
    // change the map.
    const std::shared_ptr<Job> job = slot;
    replay(*job, listener);
    // A finished job has told all it knows, so there is nothing left to cancel. This covers a
    // source the page rejected with an error: its text is replayed, not drawn again.
    if (job->done)
        return {};
    const std::uint64_t id = ++m_nextListener;
    job->listeners.emplace(id, std::move(listener));
    QPointer<MermaidDiagramRenderer> self(this);
    // Put off to a later frame because pump can fail the whole queue at once, and the listener
    // would then be called before the caller holds its handle.
    afterFrame(this, [self] {
        if (self)
            self->pump();
    });
    return Subscription([self, key, id] {
        if (self)
            self->forget(key, id);
    });
}

// The two engine failures stand alone and end the replay. Otherwise the listener hears the stored
// heights in the order they came, then the error or the picture.
void MermaidDiagramRenderer::replay(const Job &job, const Listener &listener) const
{
    if (job.unavailable) {
        if (listener.unavailable)
            listener.unavailable();
        return;
    }
    if (job.engineFailed) {
        if (listener.engineFailed)
            listener.engineFailed();
        return;
    }
    for (const QString &height : job.heights) {
        if (listener.height)
            listener.height(height);
    }
    if (job.error && listener.error)
        listener.error(*job.error);
    if (job.svg && listener.svg)
        listener.svg(*job.svg);
}

void MermaidDiagramRenderer::forget(const QString &key, std::uint64_t id)
{
    const auto found = m_jobs.find(key);
    if (found == m_jobs.end())
        return;
    const std::shared_ptr<Job> job = found->second;
    job->listeners.erase(id);
    // A finished job stays as a cache entry even with no listeners, and a job others still wait
    // for goes on.
    if (job->done || !job->listeners.empty())
        return;
    // Nobody waits for this drawing any more: it leaves the queue, and one
    // under way stops (its poll sees the generation move on).
    m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), key), m_queue.end());
    m_jobs.erase(found);
    // A running job has already left the queue, so it is stopped here: the raised generation ends
    // its drawJob at the next check, and a later frame starts the next job.
    if (m_current == job) {
        m_current.reset();
        ++m_generation;
        QPointer<MermaidDiagramRenderer> self(this);
        afterFrame(this, [self] {
            if (self)
                self->pump();
        });
    }
}

// True means only that a page exists; whether its shell has loaded is told by m_pageReady. After a
// failure m_page is null, so the next pump with work tries to build a page again.
bool MermaidDiagramRenderer::ensurePage()
{
    if (m_page)
        return true;
    m_pageReady = false;
    const std::shared_ptr<EmbeddedWebViewPlatform> platform = EmbeddedWebViewPlatformHelper::platform();
    if (!platform) {
        failAll(true);
        return false;
    }
    try {
        std::unique_ptr<EmbeddedWebViewController> page = platform->createController();
        if (!page)
            throw OrvaneError(OrvaneError::Kind::State, QStringLiteral("no web view controller"));
        QPointer<MermaidDiagramRenderer> self(this);
        page->addJavaScriptChannel(QStringLiteral("MermaidHeight"), [self](const QString &message) {
            if (self)
                self->onHeight(message);
        });
        page->addJavaScriptChannel(QStringLiteral("MermaidError"), [self](const QString &message) {
            if (self)
                self->onError(message);
        });
        page->addJavaScriptChannel(QStringLiteral("MermaidSvg"), [self](const QString &message) {
            if (self)
                self->onSvg(message);
        });
        page->setOnPageFinished([self] {
            if (self)
                self->onPageFinished();
        });
        page->setBackgroundColor(QColor::fromRgba(OrvaneColors::baseSurface));
        // Stored only when channels and callbacks are attached, so an exception above leaves
        // m_page null and no half-wired page is reused.
        m_page = std::move(page);
    } catch (const std::exception &error) {
        log(QStringLiteral("AiMermaidDiagram WebViewController failed: ") + errorWithStack(errorText(error)));
        failAll(true);
        return false;
    }
    try {
        m_page->loadHtmlString(MermaidWebviewHelper::inlinedShellHtml());
    } catch (const std::exception &error) {
        log(QStringLiteral("AiMermaidDiagram shell load failed: ") + errorWithStack(errorText(error)));
        // Here a web view exists but its shell did not load, hence engineFailed and not
        // unavailable. The page is dropped so that the next attempt starts afresh.
        m_page->dispose();
        m_page.reset();
        failAll(false);
        return false;
    }
    return true;
}

void MermaidDiagramRenderer::failAll(bool unavailable)
{
    // The queue is taken out first, so a listener that asks again from its callback adds to a new
    // queue and not to the one being walked.
    const std::deque<QString> queued = std::exchange(m_queue, {});
    for (const QString &key : queued) {
        const auto found = m_jobs.find(key);
        if (found == m_jobs.end())
            continue;
        const std::shared_ptr<Job> job = found->second;
        (unavailable ? job->unavailable : job->engineFailed) = true;
        // Marked done before listeners are called: a new request for this source then makes a
        // fresh job, and a handle released meanwhile finds nothing to stop.
        job->done = true;
        const auto listeners = std::exchange(job->listeners, {});
        for (const auto &[id, listener] : listeners) {
            const auto &call = unavailable ? listener.unavailable : listener.engineFailed;
            if (call)
                call();
        }
    }
}

void MermaidDiagramRenderer::pump()
{
    // Makes extra calls harmless, so request, forget and finish can each schedule a pump without
    // asking whether one is pending.
    if (m_current || m_queue.empty())
        return;
    // While the shell is loading the queue is left as it is; onPageFinished pumps again.
    if (!ensurePage() || !m_pageReady)
        return;
    const QString key = m_queue.front();
    m_queue.pop_front();
    const auto found = m_jobs.find(key);
    if (found == m_jobs.end()) {
        pump();
        return;
    }
    m_current = found->second;
    ++m_renderCount;
    // The job gets the number just raised. If it runs as 5 and forget moves the counter to 6, its
    // next check sees the difference and it ends.
    spawn(drawJob(m_current, ++m_generation), QStringLiteral("MermaidDiagramRenderer.draw"));
}

// A script error is logged and not passed on. A render script that failed therefore shows up in
// drawJob as a poll that never finds a picture.
QCoro::Task<void> MermaidDiagramRenderer::runScript(QString script)
{
    if (!m_page || !m_pageReady)
        co_return;
    try {
        co_await m_page->executeScript(script);
    } catch (const std::exception &error) {
        log(QStringLiteral("AiMermaidDiagram JS failed: ") + errorText(error));
    }
}

QCoro::Task<void> MermaidDiagramRenderer::drawJob(std::shared_ptr<Job> job, int generation)
{
    QPointer<MermaidDiagramRenderer> self(this);
    const QString sizeScript = MermaidWebviewHelper::setNaturalSizeJavaScript(job->naturalSize);
    co_await runScript(sizeScript);
    // During a wait the renderer may be destroyed or the job dropped or finished, so the checks
    // come back after each one, with self first. The job itself is kept alive by the shared
    // pointer.
    if (!self || m_generation != generation)
        co_return;
    const QString renderScript = MermaidWebviewHelper::renderJavaScript(job->source);
    co_await runScript(renderScript);
    // The waits add up to 80 + 49 x 100 = 4980 ms, plus the time the scripts take, before the job
    // is given up.
    for (int attempt = 0; attempt < kSvgPollAttempts; ++attempt) {
        if (!self || m_generation != generation || job->done || !m_page)
            co_return;
        const qint64 wait = attempt == 0 ? kFirstPollDelayMs : kPollDelayMs;
        co_await Clock::delay(wait);
        if (!self || m_generation != generation || job->done || !m_page)
            co_return;
        QString result;
        try {
            const QString script = QString::fromLatin1(MermaidWebviewHelper::extractSvgJavaScript);
            result = co_await m_page->executeScriptReturningResult(script);
        } catch (const std::exception &error) {
            log(QStringLiteral("AiMermaidDiagram SVG poll failed: ") + errorText(error));
            // A failed poll costs one attempt, not the job.
            continue;
        }
        if (!self || m_generation != generation || job->done)
            co_return;
        const std::optional<QString> svg = MermaidWebviewHelper::parseExtractedSvg(result);
        // Markup that cannot be decoded counts as not there yet, and polling goes on.
        if (svg && MermaidWebviewHelper::isDecodableSvg(*svg)) {
            job->svg = *svg;
            for (const auto &[id, listener] : job->listeners) {
                if (listener.svg)
                    listener.svg(*svg);
            }
            finish(job);
            co_return;
        }
    }
    // With the generation unchanged, m_current is still this job, so onError below reaches the
    // right one.
    if (!self || m_generation != generation || job->done)
        co_return;
    // A page that never drew a picture QtSvg can show has failed this source.
    onError(QStringLiteral("The diagram could not be drawn."));
}

void MermaidDiagramRenderer::onPageFinished()
{
    m_pageReady = true;
    pump();
}

void MermaidDiagramRenderer::onHeight(const QString &message)
{
    if (!m_current)
        return;
    // Bounds what is kept for replay: a 17th height still goes to the present listeners but is not
    // stored.
    if (m_current->heights.size() < 16)
        m_current->heights.append(message);
    // Walks a copy, because a listener may release its handle and forget would then erase from the
    // map during the loop.
    const auto listeners = m_current->listeners;
    for (const auto &[id, listener] : listeners) {
        if (listener.height)
            listener.height(message);
    }
}

void MermaidDiagramRenderer::onError(const QString &message)
{
    if (!m_current)
        return;
    // A listener may drop the job and so clear m_current; this pointer keeps it valid for finish.
    const std::shared_ptr<Job> job = m_current;
    job->error = message;
    const auto listeners = job->listeners;
    for (const auto &[id, listener] : listeners) {
        if (listener.error)
            listener.error(message);
    }
    finish(job);
}

void MermaidDiagramRenderer::onSvg(const QString &message)
{
    if (!m_current)
        return;
    const QString svg = message.trimmed();
    // An unusable message is ignored and does not fail the job, as the poll may still find a good
    // picture.
    if (svg.isEmpty() || !svg.contains(QStringLiteral("<svg")) || !MermaidWebviewHelper::isDecodableSvg(svg))
        return;
    const std::shared_ptr<Job> job = m_current;
    job->svg = svg;
    const auto listeners = job->listeners;
    for (const auto &[id, listener] : listeners) {
        if (listener.svg)
            listener.svg(svg);
    }
    finish(job);
}

void MermaidDiagramRenderer::finish(const std::shared_ptr<Job> &job)
{
    // Set first so that a handle released from now on leaves the entry in the cache.
    job->done = true;
    job->listeners.clear();
    // The job may have been dropped by its last listener meanwhile; another drawing must not be
    // stopped in its place.
    if (m_current == job) {
        m_current.reset();
        ++m_generation;
    }
    remember(job);
    QPointer<MermaidDiagramRenderer> self(this);
    afterFrame(this, [self] {
        if (self)
            self->pump();
    });
}

void MermaidDiagramRenderer::remember(const std::shared_ptr<Job> &job)
{
    m_drawnOrder.push_back(job->key);
    // The 65th finished job pushes out the oldest key, errors counting like pictures. If that key
    // now belongs to a job still queued or running, the job stays.
    while (static_cast<int>(m_drawnOrder.size()) > kCacheEntries) {
        const QString oldest = m_drawnOrder.front();
        m_drawnOrder.pop_front();
        const auto found = m_jobs.find(oldest);
        if (found != m_jobs.end() && found->second->done)
            m_jobs.erase(found);
    }
}

} // namespace orvane
