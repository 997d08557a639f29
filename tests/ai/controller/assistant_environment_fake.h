/*
 * Answers the assistant's questions about project, user and billing from public fields that a test
 * sets directly. What the assistant reports back lands in the same object, so a test reads it
 * there afterwards. The reporting overrides are const, which is why the fields they write are
 * mutable.
 */
#pragma once

#include "app/ai/controller/ai_assistant_environment.h"
#include "tests/fixtures/port_fakes.h"

namespace orvane::test {

// The open project and the signed-in user as a test sets them.
class FakeAiAssistantEnvironment final : public AiAssistantEnvironment {
public:
    std::optional<QString> projectId;
    std::optional<QString> projectTypeId;
    QString userId;
    mutable RecordingAiIdePort idePort;
    mutable std::optional<UserModel> user;
    AiBillingSettings billing;
    std::optional<QString> indexRoot;
    AiReferenceLookupHelper::ProjectFolders projectFolders;
    // Counts calls only. It is not tied to gitLocalEdits, so noting an edit does not make
    // projectHasLocalEdits answer true.
    mutable int localEditNotes = 0;
    bool gitLocalEdits = false;

    std::optional<QString> openProjectId() const override { return projectId; }
    std::optional<QString> openProjectTypeId() const override { return projectTypeId; }
    std::optional<ProjectModel> openProject() const override
    {
        // Built anew on each call from the two ids. An id without a type gives a project with an
        // empty typeId, and a type without an id gives no project.
        if (!projectId)
            return std::nullopt;
        ProjectModel project;
        project.uid = *projectId;
        project.typeId = projectTypeId.value_or(QString());
        return project;
    }
    QString signedInUserId() const override { return userId; }
    AiIdePort &ide() const override { return idePort; }
    std::optional<UserModel> signedInUser() const override { return user; }
    void rememberComposerSettings(const AiComposerSettings &settings) const override
    {
        // With nobody signed in the settings are dropped, not kept for a later user.
        if (user)
            user->composerSettings = settings;
    }
    void applyTokenBalance(qint64 balance) const override
    {
        if (user)
            user->tokenBalance = balance;
    }
    AiBillingSettings billingSettings() const override { return billing; }
    std::optional<QString> codebaseIndexRoot() const override { return indexRoot; }
    AiReferenceLookupHelper::ProjectFolders dashboardProjectFolders() const override { return projectFolders; }
    void noteProjectLocalEdits() const override { ++localEditNotes; }
    bool projectHasLocalEdits() const override { return gitLocalEdits; }
    void markOpenProjectSkillChanged() const override { ++skillChangedMarks; }

    mutable int skillChangedMarks = 0;
};

} // namespace orvane::test
