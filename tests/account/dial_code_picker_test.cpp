#include "app/account/country_dial_code_picker.h"

#include "tests/fixtures/fake_clock.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// A window with the picker and, below it, something else to click. The
// owner passes every choice back in, as the wizard does.
struct PickerWindow {
    QWidget window;
    CountryDialCodePicker *picker;
    QWidget *elsewhere;
    QStringList chosen;

    explicit PickerWindow(const QString &iso = QStringLiteral("GB"))
    {
        window.resize(600, 600);
        auto *layout = new QVBoxLayout(&window);
        picker = new CountryDialCodePicker(CountryPickerDisplayMode::dialCode, &window);
        picker->setSelectedIsoCode(iso);
        layout->addWidget(picker);
        elsewhere = new QWidget(&window);
        elsewhere->setMinimumHeight(400);
        layout->addWidget(elsewhere);
        QObject::connect(picker, &CountryDialCodePicker::chosen, picker, [this](const QString &code) {
            chosen << code;
            picker->setSelectedIsoCode(code);
        });
        window.show();
        QApplication::setActiveWindow(&window);
        processEvents();
    }
    void type(const QString &keys) { QTest::keyClicks(picker, keys); }
    QStringList filteredIsoCodes() const
    {
        QStringList codes;
        for (const CountryDialCode &c : picker->filtered())
            codes << c.isoCode;
        return codes;
    }
};

} // namespace

TEST(DialCodePickerTest, ShowsTheSelectedCountryOrTheUnitedStates)
{
    PickerWindow w(QStringLiteral("ZZ"));
    EXPECT_EQ(w.picker->displayText(), "+1");
    w.picker->setDisplayMode(CountryPickerDisplayMode::countryName);
    EXPECT_EQ(w.picker->displayText(), "United States");
    w.picker->setSelectedIsoCode(QStringLiteral("DE"));
    EXPECT_EQ(w.picker->displayText(), "Germany");
}

TEST(DialCodePickerTest, TypingNarrowsTheListAndASingleHitIsChosenAtOnce)
{
    PickerWindow w;
    QTest::mouseClick(w.picker, Qt::LeftButton);
    ASSERT_TRUE(w.picker->isOpen());
    w.type("44");
    EXPECT_EQ(w.filteredIsoCodes(), (QStringList{"AO", "GG", "IM", "JE", "GB"}));
    EXPECT_TRUE(w.chosen.isEmpty());

    QTest::keyClick(w.picker, Qt::Key_Backspace);
    QTest::keyClick(w.picker, Qt::Key_Backspace);
    EXPECT_EQ(w.picker->filtered().size(), CountryDialCodes::all().size());
    w.type("zw");
    EXPECT_EQ(w.chosen, QStringList{"ZW"});
    EXPECT_TRUE(w.picker->isOpen());
    EXPECT_EQ(w.picker->highlightedIndex(), 0);
}

TEST(DialCodePickerTest, ArrowsWrapEnterChoosesAndEscapeResets)
{
    PickerWindow w;
    QTest::mouseClick(w.picker, Qt::LeftButton);
    const int last = int(CountryDialCodes::all().size()) - 1;
    w.type("a");
    ASSERT_GT(w.picker->filtered().size(), 1);
    EXPECT_EQ(w.picker->highlightedIndex(), 0);
    QTest::keyClick(w.picker, Qt::Key_Up);
    EXPECT_EQ(w.picker->highlightedIndex(), int(w.picker->filtered().size()) - 1);
    QTest::keyClick(w.picker, Qt::Key_Down);
    EXPECT_EQ(w.picker->highlightedIndex(), 0);

    // A text that matches nothing: Enter does nothing and the list stays.
    QTest::keyClick(w.picker, Qt::Key_Backspace);
    w.type("zz");
    EXPECT_TRUE(w.picker->filtered().isEmpty());
    QTest::keyClick(w.picker, Qt::Key_Return);
    EXPECT_TRUE(w.picker->isOpen());
    EXPECT_TRUE(w.chosen.isEmpty());
    // Keys outside the list's alphabet are not taken.
    QTest::keyClick(w.picker, Qt::Key_Period);
    EXPECT_TRUE(w.picker->filtered().isEmpty());

    QTest::keyClick(w.picker, Qt::Key_Escape);
    EXPECT_FALSE(w.picker->isOpen());
    QTest::mouseClick(w.picker, Qt::LeftButton);
    ASSERT_TRUE(w.picker->isOpen());
    EXPECT_EQ(w.picker->filtered().size(), last + 1);
    EXPECT_EQ(w.picker->filtered()[w.picker->highlightedIndex()].isoCode, "GB");

    QTest::keyClick(w.picker, Qt::Key_Down);
    QTest::keyClick(w.picker, Qt::Key_Enter);
    EXPECT_FALSE(w.picker->isOpen());
    ASSERT_EQ(w.chosen.size(), 1);
    EXPECT_EQ(w.picker->selectedIsoCode(), w.chosen[0]);
}

TEST(DialCodePickerTest, ATapInTheListChoosesAndATapElsewhereCloses)
{
    PickerWindow w(QStringLiteral("US"));
    w.picker->setEnabled(false);
    QTest::mouseClick(w.picker, Qt::LeftButton);
    EXPECT_FALSE(w.picker->isOpen());
    w.picker->setEnabled(true);

    QTest::mouseClick(w.picker, Qt::LeftButton);
    ASSERT_TRUE(w.picker->isOpen());
    QTest::mouseClick(w.elsewhere, Qt::LeftButton, {}, QPoint(300, 390));
    EXPECT_FALSE(w.picker->isOpen());

    QTest::mouseClick(w.picker, Qt::LeftButton);
    w.type("germ");
    ASSERT_EQ(w.chosen, QStringList{"DE"});
    w.type("x"); // nothing matches "germx"
    QTest::keyClick(w.picker, Qt::Key_Backspace);
    QTest::keyClick(w.picker, Qt::Key_Backspace);
    QTest::keyClick(w.picker, Qt::Key_Backspace);
    // "ge": Georgia, Germany ... the first row is taken by a tap.
    ASSERT_GT(w.picker->filtered().size(), 1);
    const QString firstIso = w.picker->filtered()[0].isoCode;
    w.picker->popup()->raise();
    QTest::mouseClick(w.picker->popup(), Qt::LeftButton, {}, QPoint(50, 4 + CountryDialCodePopup::rowHeight / 2));
    EXPECT_FALSE(w.picker->isOpen());
    EXPECT_EQ(w.chosen.last(), firstIso);
}
