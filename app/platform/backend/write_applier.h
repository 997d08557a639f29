#pragma once

#include "app/platform/backend/store_value.h"
#include "app/platform/backend/timestamp.h"
#include "app/platform/backend/write_batch.h"

#include <optional>

namespace orvane {

// What one write makes of a document: the replace, merge and update rules and
// the sentinels resolved at `commitTime`. Pure: the caller reads the current
// document and stores the result.
class WriteApplier {
public:
    // `current` is the document before the write (none when it does not
    // exist); the result is the document after it (none when deleted).
    // Throws StoreError "not-found" for an update of a missing document.
    static std::optional<StoreValue::Map> apply(const DocumentWrite &write,
                                                const std::optional<StoreValue::Map> &current,
                                                Timestamp commitTime);

    // The value a sentinel gives when the field held `previous` (none: absent).
    static StoreValue resolveSentinel(const StoreValue::Sentinel &sentinel, const StoreValue *previous,
                                      Timestamp commitTime);
};

} // namespace orvane
