#pragma once

#include "app/core/change_notifier.h"
#include "app/ide/find/find_in_files_match_model.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// What the find-in-files panel shows; lives for the whole process.
class ControllerFindInFiles : public ChangeNotifier {
    Q_OBJECT
public:
    const QString &query() const { return m_query; }
    // Notifies only on a change.
    void setQuery(const QString &query);
    // Replaced as a whole by each applied search, never changed in place.
    const QList<FindInFilesMatchModel> &results() const { return m_results; }
    int resultCount() const { return int(m_results.size()); }
    bool isSearching() const { return m_isSearching; }
    bool isVisible() const { return m_isVisible; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    // Counts the non-empty searches started; only the newest may apply.
    int searchGeneration() const { return m_searchGeneration; }

    // Completes once the search is applied or dropped as stale.
    QCoro::Task<void> search(QString root, QString rawQuery);
    // Notifies also when already shown, so the panel can refocus its field.
    void reveal();
    void hide();

private:
    QString m_query;
    QList<FindInFilesMatchModel> m_results;
    bool m_isSearching = false;
    bool m_isVisible = false;
    std::optional<QString> m_errorText;
    int m_searchGeneration = 0;
};

} // namespace orvane
