#pragma once

#include <QString>

#include <optional>

namespace orvane {

// A project's binding to one resource of an integration (for Firebase: the
// cloud project the app is linked to).
struct IntegrationBindingModel {
    QString resourceId;
    std::optional<QString> resourceName;

    friend bool operator==(const IntegrationBindingModel &, const IntegrationBindingModel &) = default;
};

} // namespace orvane
