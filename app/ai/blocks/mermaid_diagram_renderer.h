#pragma once

#include "app/core/subscription.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orvane {

class EmbeddedWebViewController;

// Draws diagram sources one after another on one hidden diagram page and
// keeps what came out (picture, height, error) per source and size flag, so a
// transcript of many diagrams holds one browser page, not one per diagram,
// and a diagram shown again is not drawn again.
class MermaidDiagramRenderer : public QObject {
    Q_OBJECT
public:
    // What the page said about one source, in the page's own words: heights
    // as text (the view parses them), the error text, the SVG markup.
    struct Listener {
        std::function<void(const QString &)> height;
        std::function<void(const QString &)> error;
        std::function<void(const QString &)> svg;
        // No web view can be made here.
        std::function<void()> unavailable;
        // The page could not be built or loaded.
        std::function<void()> engineFailed;
    };

    static constexpr int kSvgPollAttempts = 50;
    static constexpr int kFirstPollDelayMs = 80;
    static constexpr int kPollDelayMs = 100;
    static constexpr int kCacheEntries = 64;

    static MermaidDiagramRenderer &shared();
    // Drops the shared page and everything drawn (tests, a new platform).
    static void resetShared();

    // Delivers what is known of the source at once, then what the page says
    // until it is drawn or the handle goes. A source whose every listener
    // left is dropped from the queue (or its drawing stopped).
    Subscription request(const QString &source, bool naturalSize, Listener listener);

    // Requests started on the page so far (each source once).
    int renderCount() const { return m_renderCount; }
    int renderGeneration() const { return m_generation; }

private:
    struct Job {
        QString key;
        QString source;
        bool naturalSize = false;
        std::map<std::uint64_t, Listener> listeners;
        QStringList heights;
        std::optional<QString> svg;
        std::optional<QString> error;
        bool done = false;
        bool unavailable = false;
        bool engineFailed = false;
    };

    MermaidDiagramRenderer() = default;
    ~MermaidDiagramRenderer() override;

    static QString keyFor(const QString &source, bool naturalSize);
    void replay(const Job &job, const Listener &listener) const;
    void forget(const QString &key, std::uint64_t id);
    void pump();
    bool ensurePage();
    void failAll(bool unavailable);
    void finish(const std::shared_ptr<Job> &job);
    void remember(const std::shared_ptr<Job> &job);
    QCoro::Task<void> drawJob(std::shared_ptr<Job> job, int generation);
    QCoro::Task<void> runScript(QString script);
    void onHeight(const QString &message);
    void onError(const QString &message);
    void onSvg(const QString &message);
    void onPageFinished();

    std::unique_ptr<EmbeddedWebViewController> m_page;
    bool m_pageReady = false;
    std::map<QString, std::shared_ptr<Job>> m_jobs; // queued, running and drawn
    std::deque<QString> m_queue;
    std::deque<QString> m_drawnOrder;
    std::shared_ptr<Job> m_current;
    int m_generation = 0;
    int m_renderCount = 0;
    std::uint64_t m_nextListener = 0;
};

} // namespace orvane
