#pragma once

#include <QString>

namespace orvane {

// The id of the reply message a cloud run writes, so that the run, the
// local transcript and the stored document agree on it.
class CloudAssistantMessageId {
public:
    static constexpr qsizetype kMaxLength = 700;

    // "asst_" and the trimmed run id with every character other than
    // letters, digits, "_" and "-" made "_", cut to 700 characters; "" for
    // an empty id.
    static QString forRun(const QString &runId);
};

} // namespace orvane
