#pragma once

#include "app/ide/explorer/session_explorer_disk_paths.h"

#include <functional>

namespace orvane::test {

// The session's root and revision with the listing the test scripts (none:
// an empty list); invalidations are counted.
class ScriptedExplorerListing final : public SessionExplorerDiskPaths {
public:
    using Answer = std::function<QCoro::Task<QStringList>(qint64 revision, QString root)>;

    explicit ScriptedExplorerListing(const ControllerIdeSession &session, Answer scripted = {})
        : SessionExplorerDiskPaths(session), answer(std::move(scripted))
    {
    }

    QCoro::Task<QStringList> list(qint64 revision, QString root) override
    {
        if (answer)
            return answer(revision, std::move(root));
        return nothing();
    }
    void invalidate(const QString &) override { ++invalidations; }

    Answer answer;
    int invalidations = 0;

private:
    static QCoro::Task<QStringList> nothing() { co_return QStringList{}; }
};

} // namespace orvane::test
