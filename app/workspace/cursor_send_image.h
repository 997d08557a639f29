#pragma once

#include "app/core/ordered_json.h"

#include <QString>

#include <optional>

namespace orvane {

// One vision image of a turn: inline base64 data, or a project-relative path.
struct CursorSendImage {
    QString data;
    std::optional<QString> path;
    QString mimeType;

    // {path, mimeType} when the path is set, else {data, mimeType}.
    Json toJson() const
    {
        Json json = Json::object();
        const QString trimmedPath = path.value_or(QString()).trimmed();
        if (!trimmedPath.isEmpty())
            json["path"] = path->toStdString();
        else
            json["data"] = data.toStdString();
        json["mimeType"] = mimeType.toStdString();
        return json;
    }

    bool operator==(const CursorSendImage &) const = default;
};

} // namespace orvane
