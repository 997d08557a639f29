#pragma once

#include "app/account/user_model.h"
#include "app/ai/composer/ai_reference_lookup_helper.h"
#include "app/ai/model/ai_billing_settings.h"
#include "app/project/project_model.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvane {

class AiContextWork;
class AiIdePort;

// What the controller reads of the areas beside it: the open project, the
// signed-in user and the IDE. The program reads them from the controller
// container (`app()`); tests pass their own.
class AiAssistantEnvironment {
public:
    virtual ~AiAssistantEnvironment() = default;

    virtual std::optional<QString> openProjectId() const = 0;
    virtual std::optional<QString> openProjectTypeId() const = 0;
    // The open project's record, or none.
    virtual std::optional<ProjectModel> openProject() const = 0;
    // Empty when nobody is signed in.
    virtual QString signedInUserId() const = 0;
    virtual AiIdePort &ide() const = 0;
    // The signed-in user's record as the account holds it; none when signed out.
    virtual std::optional<UserModel> signedInUser() const = 0;
    // The account's cached record of the signed-in user takes the composer
    // settings just written to its document, so that the echo of that write
    // is recognised as this machine's own. Nothing when signed out.
    virtual void rememberComposerSettings(const AiComposerSettings &settings) const = 0;
    // A balance the back end reported for the signed-in user becomes the
    // account's shown balance at once, without waiting for the user record's
    // next snapshot. Nothing when signed out.
    virtual void applyTokenBalance(qint64 balance) const = 0;
    // The commercial settings of the remote configuration.
    virtual AiBillingSettings billingSettings() const = 0;
    // The root the codebase index is attached to, or none.
    virtual std::optional<QString> codebaseIndexRoot() const = 0;
    // The dashboard's projects (the search results while a search is on) by
    // name, each with its local folder; a later name replaces an earlier one.
    virtual AiReferenceLookupHelper::ProjectFolders dashboardProjectFolders() const = 0;
    // Version history learns that the open project has edits not yet saved
    // as a version.
    virtual void noteProjectLocalEdits() const = 0;
    // Version history holds edits of the open project not yet saved as a
    // version: noted ones, or changed files in its status.
    virtual bool projectHasLocalEdits() const = 0;

    // The open project is marked as having changed skills, locally and in
    // the store; nothing when it already is or no project is open. Never
    // waits.
    virtual void markOpenProjectSkillChanged() const = 0;

    // The preparation's waits on routing and the workspace scan; the
    // program's unless a test gives its own.
    virtual AiContextWork &contextWork() const;

    // The open project, the account and the IDE port of the running program.
    static std::unique_ptr<AiAssistantEnvironment> app();
};

} // namespace orvane
