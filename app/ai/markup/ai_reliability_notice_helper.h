#pragma once

#include <QString>

namespace orvane {

// The notice that a turn ended without a clean verification.
class AiReliabilityNoticeHelper {
public:
    static inline const QString notice = QStringLiteral(
        "I could not finish with a clean verify \u2014 Play will still show errors. Send another message and I will "
        "keep fixing until it is clean.");

    static QString appendDirtyFinishNotice(const QString &text);
    static bool isDeliveryFailureCopy(const QString &text);
};

} // namespace orvane
