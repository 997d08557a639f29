#pragma once

#include <QString>

namespace orvane {

// Rewrites a generic verify step ("web check or dart analyze") so that it
// names the one check that fits the project's stack.
class AiTodoVerifyLabelHelper {
public:
    static QString normalize(const QString &label, const QString &projectTypeId = QString());
};

} // namespace orvane
