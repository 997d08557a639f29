#pragma once

#include "app/core/after_frame.h"
#include "app/ide/session/controller_ide_session.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/ide/diff/editor_diff_review_fakes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane::test {

// A local project whose files live in the fake services, on the fake clock.
class EditorDiffReviewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        session.openLocalProjectRoot(dir.path());
    }
    // Subclasses drop what they built first, then call this.
    void TearDown() override
    {
        AfterFrame::pump();
        processEvents();
    }
    // The file as the AI left it, with its text from before, under review.
    void aiChanged(const QString &path, const QString &before, const QString &after)
    {
        session.setAiDiffBaseline(path, before);
        services.disk.insert(path, after);
        services.assistant.insert(path, after);
        session.openDiffReview(path);
    }

    FakeClock clock;
    QTemporaryDir dir;
    ControllerIdeSession session;
    FakeEditorDiffReviewServices services;
};

} // namespace orvane::test
