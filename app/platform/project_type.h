#pragma once

#include <QString>

namespace orvane {

class ProjectType {
public:
    // An empty id counts as "flutter_app".
    static bool isWebTypeId(const QString &typeId);
};

} // namespace orvane
