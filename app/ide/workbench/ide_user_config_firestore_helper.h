#pragma once

#include "app/ide/workbench/ide_user_config_model.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class AuthClient;
class CRUDFirestore;

// The user's IDE configuration in the user's document: "config" / "ide" of
// "Users/<uid>", written as a merge so that nothing else of it changes.
class IdeUserConfigFirestoreHelper {
public:
    // The configuration is the signed-in user's of `auth`; none: of the
    // app's client as installed at each call (tests install their own).
    IdeUserConfigFirestoreHelper(CRUDFirestore &firestore, const AuthClient *auth);
    virtual ~IdeUserConfigFirestoreHelper() = default;
    // Over the app's store and signed-in user.
    static IdeUserConfigFirestoreHelper &instance();

    std::optional<QString> userUid() const;
    // None when the document, "config" or "ide" is missing or unreadable.
    virtual QCoro::Task<std::optional<IdeUserConfigModel>> loadForUser(QString uid);
    QCoro::Task<void> saveForUser(QString uid, IdeUserConfigModel model);

private:
    CRUDFirestore &m_firestore;
    const AuthClient *m_auth = nullptr;
};

} // namespace orvane
