/*
 * Checks the new file dialog at two levels: resultFor as a plain function from a typed name and a
 * type to a result or none, and the dialog as a user sees it, with typed keys, preview, filter and
 * the creation callback. The types come from the program's own table, so the helpers look them up
 * by id or count them instead of copying the list. A name that resultFor refuses is expected to
 * turn creation off in the dialog too.
 */
#include "app/platform/project_new_file_types_helper.h"
#include "app/project/files/project_new_file_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Returns a copy of the type, or no value for an unknown id, so a caller has to test the result
// before using it.
std::optional<ProjectNewFileType> newFileDialogTestType(const QString &id)
{
    for (const ProjectNewFileType &type : ProjectNewFileTypesHelper::types()) {
        if (type.id == id)
            return type;
    }
    return std::nullopt;
}

// The filter hides rows and leaves them in the list, so hidden ones are skipped here. Category
// headings are rows as well and count in the result.
QStringList newFileDialogShownRows(const ProjectNewFileDialog &dialog)
{
    QStringList rows;
    for (int row = 0; row < dialog.typeList()->count(); ++row) {
        if (!dialog.typeList()->item(row)->isHidden())
            rows << dialog.typeList()->item(row)->text();
    }
    return rows;
}

} // namespace

TEST(ProjectNewFileDialogSafeNames, NamesThatLeaveTheFolderAreRefused)
{
    const auto custom = newFileDialogTestType(QStringLiteral("custom"));
    const auto dart = ProjectNewFileTypesHelper::defaultType();
    // Stops the test here, because the loop below dereferences the optional without asking.
    ASSERT_TRUE(custom);
    struct Case {
        QString typed;
        bool customType;
        bool valid;
    };
    // Both kinds of type are tried because a custom name is used as typed while the Dart type can
    // add its extension, and ".." is refused either way. Two leading dots alone are no reason to
    // refuse: "..config" names a file within the folder.
    const Case cases[] = {
        {QStringLiteral("ui/button"), false, false},
        {QStringLiteral(".."), true, false},
        {QStringLiteral("."), true, false},
        {QStringLiteral(".."), false, false},
        {QStringLiteral("a\\b"), true, false},
        {QStringLiteral("a\\b"), false, false},
        {QStringLiteral("bad\nname"), true, false},
        {QStringLiteral("tab\tname"), false, false},
        {QString(QChar(0)) + QStringLiteral("x"), true, false},
        {QStringLiteral("  "), true, false},
        {QStringLiteral(".env"), true, true},
        {QStringLiteral("..config"), true, true},
        {QStringLiteral("main.DART"), false, true},
    };
    for (const Case &c : cases) {
        const auto result = ProjectNewFileDialog::resultFor(c.typed, c.customType ? *custom : dart);
        EXPECT_EQ(result.has_value(), c.valid) << c.typed.toStdString() << " custom " << c.customType;
    }
    // A name that already ends in the extension in other letter case stays as typed.
    EXPECT_EQ(ProjectNewFileDialog::resultFor(QStringLiteral("main.DART"), dart)->fileName, QStringLiteral("main.DART"));
}

TEST(ProjectNewFileDialogSafeNames, AnInvalidNameDisablesCreateAndEnterDoesNothing)
{
    QList<NewFileDialogResult> created;
    // The callback stands for the creation of the file; the dialog itself writes nothing in this
    // test.
    ProjectNewFileDialog dialog(QStringLiteral("lib/ui"), [&](const NewFileDialogResult &r) { created << r; });
    dialog.show();
    // Attached after the dialog is shown, so the opening state is not counted. Typing "ui" over
    // the valid default sends nothing, the slash turns creation off, both dots keep it off, "a"
    // turns it on and the backslash turns it off: three signals in all.
    QSignalSpy validity(&dialog, &ProjectNewFileDialog::validityChanged);
    // Opens on Dart with its default name and a preview of the file.
    EXPECT_EQ(dialog.selectedType()->label, QStringLiteral("Dart"));
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("home_view"));
    EXPECT_EQ(dialog.suffixLabel()->text(), QStringLiteral(".dart"));
    EXPECT_EQ(dialog.previewLabel()->text(), QStringLiteral("lib/ui/home_view.dart"));
    EXPECT_TRUE(dialog.canCreate());

    for (const QString &bad : {QStringLiteral("ui/button"), QStringLiteral(".."), QStringLiteral("a\\b")}) {
        // With everything selected the first key replaces the old name, so no empty name comes in
        // between.
        dialog.nameField()->selectAll();
        QTest::keyClicks(dialog.nameField(), bad);
        // The field accepts the bad characters; the refusal lies in the result, not in an input
        // filter.
        EXPECT_EQ(dialog.nameField()->text(), bad);
        EXPECT_FALSE(dialog.canCreate()) << bad.toStdString();
        EXPECT_TRUE(dialog.previewLabel()->isHidden());
        QTest::keyClick(dialog.nameField(), Qt::Key_Return);
        EXPECT_TRUE(created.isEmpty());
    }
    // It follows every keystroke: off at "ui/", on at "a", off at "a\".
    EXPECT_EQ(validity.count(), 3);
    EXPECT_FALSE(validity.last().at(0).toBool());

    dialog.nameField()->selectAll();
    QTest::keyClicks(dialog.nameField(), QStringLiteral("main.DART"));
    EXPECT_TRUE(dialog.canCreate());
    QTest::keyClick(dialog.nameField(), Qt::Key_Return);
    // Return creates once, and the callback gets the name without a second ".dart" after it.
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].fileName, QStringLiteral("main.DART"));
}

TEST(ProjectNewFileDialogSafeNames, SpecialTypesShowTheirFixedNameAndTheFilterReadsHeadings)
{
    ProjectNewFileDialog dialog(QString(), [](const NewFileDialogResult &) {});
    dialog.show();
    ASSERT_TRUE(dialog.selectType(QStringLiteral("special:.gitignore")));
    EXPECT_FALSE(dialog.fixedNameBanner()->isHidden());
    EXPECT_EQ(dialog.fixedNameBanner()->text(), QStringLiteral(".gitignore"));
    EXPECT_TRUE(dialog.nameField()->isHidden());
    // No folder: the preview is the bare name.
    EXPECT_EQ(dialog.previewLabel()->text(), QStringLiteral(".gitignore"));

    dialog.setFilter(QStringLiteral("png"));
    const QStringList png = newFileDialogShownRows(dialog);
    // Two rows are the heading and its one matching type; the indexes below rely on that size.
    ASSERT_EQ(png.size(), 2);
    EXPECT_EQ(png[0], QStringLiteral("Images"));
    EXPECT_TRUE(png[1].startsWith(QStringLiteral("PNG Image")));

    // The word matches the heading, which brings in all types under it, even those whose own label
    // lacks the word.
    dialog.setFilter(QStringLiteral("audio"));
    int audioTypes = 0;
    for (const ProjectNewFileType &type : ProjectNewFileTypesHelper::types())
        audioTypes += type.category == ProjectNewFileCategory::audio ? 1 : 0;
    // With a single audio type the next check could not tell a match on the heading from a match
    // on one label.
    ASSERT_GT(audioTypes, 1);
    // One more than the types, for the heading row.
    EXPECT_EQ(newFileDialogShownRows(dialog).size(), audioTypes + 1);

    dialog.setFilter(QStringLiteral("zzz"));
    EXPECT_FALSE(dialog.emptyLabel()->isHidden());
    EXPECT_EQ(dialog.emptyLabel()->text(), QStringLiteral("No matching file types"));
    // The filter changes what the list shows and not the chosen type, so .gitignore can still be
    // created with no row in sight.
    EXPECT_TRUE(dialog.canCreate());
}
