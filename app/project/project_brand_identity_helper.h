#pragma once

#include "app/core/ordered_json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The project's design identity file ".orvane/brand-identity.json", which
// the coding agent reads before visual work. Once derived from a user's
// request the identity is locked and never rewritten. Key order, foreign
// keys and the 64-bit seed survive a rewrite.
class ProjectBrandIdentityHelper {
public:
    static inline const QString relativePath = QStringLiteral(".orvane/brand-identity.json");

    // True when the file was written.
    static QCoro::Task<bool> ensureIdentityDna(QString description, QString projectId, QString projectName,
                                               QString projectRoot, QString typeId, QString lockBrief);
    // Synchronous: a cloud root answers from the file cache.
    static std::optional<Json> readJson(const QString &projectRoot);
    static std::optional<Json> _decodeMap(const std::optional<QString> &text);
    static QCoro::Task<bool> _writeMap(QString projectRoot, Json map);

    enum class ReadState { found, missing, failed };
    struct ReadOutcome {
        ReadState state = ReadState::failed;
        std::optional<Json> map;
    };
    // Only a confirmed missing file counts as empty; a read that failed
    // must not lead to a rewrite of what may be a locked identity.
    static QCoro::Task<ReadOutcome> _readMap(QString projectRoot);
};

} // namespace orvane
