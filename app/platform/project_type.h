#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// One titled section of a project type's detail panel.
struct ProjectTypeDetailSection {
    QString title;
    std::optional<QString> body;
    QStringList items;
    // Drawn as a caution: amber title and an information icon.
    bool isCaution = false;

    friend bool operator==(const ProjectTypeDetailSection &, const ProjectTypeDetailSection &) = default;
};

// The fixed catalogue of the six project types. A project stores only the
// type id; everything else is looked up here.
struct ProjectType {
    QString id;
    QString label;
    QString tagline;
    QList<ProjectTypeDetailSection> detailSections;
    QStringList platformChips;
    // Code point of the Material Icons font; several lie beyond the BMP, so
    // this is not a QChar.
    char32_t icon = 0;
    QString primarySkillId;
    QString designSkillId;
    QStringList defaultAddonSkillIds;
    bool isFlutter = false;
    bool supportsFirebase = false;
    bool comingSoon = false;
    // Its builds can be submitted to app stores (the Publish view's Stores page).
    bool allowsStoreDeploy = false;

    bool isFlutterGame() const;

    // A null or empty id, and an id that names no type, give "flutter_app",
    // so a project with an unknown stored type behaves as an app project.
    static const ProjectType &fromId(const QString &typeId);
    // Compares the id exactly, without going through fromId: an empty id
    // counts as "flutter_app" and gives false.
    static bool isWebTypeId(const QString &typeId);

    // The order fromId searches.
    static const QList<ProjectType> &lookupOrder();
    // The order in which the create-project view offers the types.
    static const QList<ProjectType> &createProjectOrder();
};

} // namespace orvane
