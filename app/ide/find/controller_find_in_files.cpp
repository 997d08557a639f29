/*
 * Holds the query, results and state of the find-in-files panel and runs its searches as
 * coroutines. A search publishes its busy state, waits for the helper, and applies its outcome
 * only if this object still exists and no newer search was started.
 */
#include "app/ide/find/controller_find_in_files.h"

#include "app/core/errors.h"
#include "app/ide/find/find_in_files_helper.h"

#include <QPointer>

#include <exception>

namespace orvane {

void ControllerFindInFiles::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    notifyListeners();
}

void ControllerFindInFiles::reveal()
{
    m_isVisible = true;
    notifyListeners();
}

void ControllerFindInFiles::hide()
{
    if (!m_isVisible)
        return;
    m_isVisible = false;
    notifyListeners();
}

// The strings are taken by value because the coroutine may outlive the caller's own.
QCoro::Task<void> ControllerFindInFiles::search(QString root, QString rawQuery)
{
    const QString normalized = FindInFilesHelper::normalizeQuery(rawQuery);
    m_query = normalized;
    if (normalized.isEmpty()) {
        m_results = {};
        m_errorText.reset();
        notifyListeners();
        co_return;
    }
    // Earlier results stay visible while the search runs; only the error is cleared.
    const int generation = ++m_searchGeneration;
    m_isSearching = true;
    m_errorText.reset();
    notifyListeners();

    QPointer<ControllerFindInFiles> self(this);
    std::optional<QList<FindInFilesMatchModel>> hits;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<FindInFilesMatchModel>> running = FindInFilesHelper::search(root, normalized);
        hits = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer is tested first, as reading the generation needs a living object. If a search
    // numbered 1 ends after number 2 began, its hits or its failure are dropped and the busy flag
    // stays with number 2.
    if (!self || m_searchGeneration != generation)
        co_return;
    if (hits) {
        m_results = std::move(*hits);
    } else {
        // Old hits are cleared so that they do not stand beside the error of a newer query.
        m_results = {};
        m_errorText = orvane::errorText(failure);
    }
    m_isSearching = false;
    notifyListeners();
}

} // namespace orvane
