/*
 * Keeps a process-wide set of project ids that are being connected.
 */
#include "app/firebase/connect/firebase_project_setup_progress_gate.h"

#include <QSet>

namespace orvane {
namespace {

QSet<QString> &firebaseSetupActiveProjectIds()
{
    // A set does not count: after two begins for one id, a single end makes it inactive.
    static QSet<QString> ids;
    return ids;
}

} // namespace

void FirebaseProjectSetupProgressGate::begin(const QString &projectId) { firebaseSetupActiveProjectIds().insert(projectId); }

void FirebaseProjectSetupProgressGate::end(const QString &projectId) { firebaseSetupActiveProjectIds().remove(projectId); }

bool FirebaseProjectSetupProgressGate::isActive(const QString &projectId)
{
    return firebaseSetupActiveProjectIds().contains(projectId);
}

} // namespace orvane
