// The settings window: each control shows the model's value and writes a person's
// change straight through; the folder row shows the path and hands on its buttons.
#include "settingsform.h"

#include "appmodel.h"
#include "modelharness.h"
#include "plannersettings.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// Builds the form before any model exists, with both callbacks in place; start() then hands it a
// model's settings, transitions and folder and shows it, and can be called again after h.stop() to
// give the same form a fresh model.
class SettingsFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The constructor's callback only bumps `chosen`, so one click on Choose… should leave it
        // at exactly 1.
        form = std::make_unique<SettingsForm>([this] { ++chosen; });
        // Records each folder the form asks to open instead of opening it, so a test can check the
        // path and also that nothing was asked at all.
        form->openFolder = [this](const QString& folder) { opened << folder; };
    }
    AppModel& start()
    {
        AppModel& m = h.start();
        form->setModel(&m.settings(), &m.transitions(), m.store().folder());
        form->show();
        return m;
    }

    ModelHarness h;
    std::unique_ptr<SettingsForm> form;
    int chosen = 0;
    QStringList opened;
};

TEST_F(SettingsFormTest, WeekStartOffersFourChoicesAndStoresTheirWeekdays)
{
    AppModel& m = start();
    QComboBox* box = form->weekStart();
    ASSERT_EQ(box->count(), 4);
    // Each entry's text paired with the weekday number it stores: the machine's own choice stores
    // 0, and Saturday stores 7.
    const std::pair<const char*, int> options[] = {
        {"Whatever this computer says", 0}, {"Sunday", 1}, {"Monday", 2}, {"Saturday", 7}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(options[i].first);
        EXPECT_EQ(box->itemText(i), options[i].first);
        // setCurrentIndex alone does not emit activated on a QComboBox, so the test emits it by
        // hand as a person's pick would; the form is expected to write on that signal.
        box->setCurrentIndex(i);
        emit box->activated(i);
        EXPECT_EQ(m.settings().firstWeekdaySetting(), options[i].second);
        // The pick must also reach the persisted settings, as a decimal string, so Saturday writes
        // "7".
        EXPECT_EQ(h.settings().value("firstWeekday").toString(), QString::number(options[i].second));
    }
    // Written from outside: a start the form does not offer selects nothing.
    m.settings().setFirstWeekdaySetting(4);
    EXPECT_EQ(box->currentIndex(), -1);
    // After an unmatched value, writing an offered one selects its entry again.
    m.settings().setFirstWeekdaySetting(2);
    EXPECT_EQ(box->currentText(), "Monday");
}

TEST_F(SettingsFormTest, TogglesWriteThroughAndFollowTheModelQuietly)
{
    AppModel& m = start();
    EXPECT_EQ(form->splitWeekend()->isChecked(), m.settings().splitWeekend());
    // Clicks 8 pixels from the left at half the height, and the same point is used for every
    // toggle below.
    QTest::mouseClick(form->splitWeekend(), Qt::LeftButton, {}, QPoint(8, form->splitWeekend()->height() / 2));
    EXPECT_EQ(m.settings().splitWeekend(), form->splitWeekend()->isChecked());

    EXPECT_FALSE(form->showCalendar()->isChecked());
    EXPECT_EQ(form->showCalendar()->text(), "Show calendar events");
    QTest::mouseClick(form->showCalendar(), Qt::LeftButton, {}, QPoint(8, form->showCalendar()->height() / 2));
    EXPECT_TRUE(m.settings().showCalendar());
    // The read count is the harness calendar's record of what was read, and is taken again below
    // as the baseline.
    EXPECT_EQ(h.calendar.reads.size(), 1) << "turning it on reads the visible days at once";

    // The model changing shows here without writing anything back.
    const int reads = int(h.calendar.reads.size());
    m.settings().setShowCalendar(false);
    EXPECT_FALSE(form->showCalendar()->isChecked());
    EXPECT_EQ(h.calendar.reads.size(), reads);
}

TEST_F(SettingsFormTest, FolderRowShowsThePathAndHandsOnItsButtons)
{
    start();
    EXPECT_EQ(form->folderPath()->toPlainText(), h.folder());
    EXPECT_TRUE(form->folderPath()->isReadOnly());
    // The path is read-only but still selectable with the mouse, so it can be copied out.
    EXPECT_TRUE(form->folderPath()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(form->showFolder()->text(), "Show in File Manager");
    QTest::mouseClick(form->showFolder(), Qt::LeftButton);
    // The folder handed on is the one the model's store reported to setModel.
    EXPECT_EQ(opened, QStringList{h.folder()});
    EXPECT_EQ(form->choose()->text(), "Choose…");
    QTest::mouseClick(form->choose(), Qt::LeftButton);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(form->width(), SettingsForm::formWidth);
}

// The window outlives its model: once the model is gone its controls reach nothing
// until the next model is given, which they then show and write to.
TEST_F(SettingsFormTest, AModelThatWentFirstIsNeverReached)
{
    start();
    // Key names before the model goes, to show afterwards that no control wrote a new key.
    const QStringList before = h.settings().allKeys();
    // Stops the model while the form stays up with its old pointers.
    h.stop();
    form->weekStart()->setCurrentIndex(3);
    emit form->weekStart()->activated(3);
    QTest::mouseClick(form->splitWeekend(), Qt::LeftButton, {}, QPoint(8, form->splitWeekend()->height() / 2));
    QTest::mouseClick(form->showCalendar(), Qt::LeftButton, {}, QPoint(8, form->showCalendar()->height() / 2));
    QTest::mouseClick(form->showFolder(), Qt::LeftButton);
    // Flushes the settings so any write made by the clicks above would show in allKeys.
    h.settings().sync();
    EXPECT_EQ(h.settings().allKeys(), before);
    EXPECT_TRUE(opened.isEmpty());

    // start() hands the same form a new model through setModel, and every control must follow that
    // one.
    AppModel& next = start();
    EXPECT_EQ(form->splitWeekend()->isChecked(), next.settings().splitWeekend());
    EXPECT_EQ(form->showCalendar()->isChecked(), next.settings().showCalendar());
    next.settings().setFirstWeekdaySetting(7);
    EXPECT_EQ(form->weekStart()->currentText(), "Saturday");
    QTest::mouseClick(form->showFolder(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{h.folder()});
}

TEST_F(SettingsFormTest, ALongPathTakesTwoLinesAtMost)
{
    // A name of 12 x's followed by "/y" 40 times, 92 characters in all, far wider than the form.
    h.folderName = QString(12, QChar('x')) + QString("/y").repeated(40);
    start();
    QTextEdit* path = form->folderPath();
    EXPECT_EQ(path->toPlainText(), h.folder());
    // Two line spacings plus 2 pixels of slack.
    EXPECT_LE(path->height(), 2 * path->fontMetrics().lineSpacing() + 2);
}

} // namespace

// What the keys and a screen reader meet: Escape and Ctrl+W close the window, Tab
// goes once through each control, and each is named by its label, not by its value.
TEST_F(SettingsFormTest, TheKeysAndAScreenReaderGoThroughIt)
{
    start();
    form->activateWindow();
    // Key clicks go to the focus widget, so the window must be active before Tab and the closing
    // keys are tried.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(form->weekStart());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->role(), QAccessible::ComboBox);
    EXPECT_EQ(box->text(QAccessible::Name), "Week starts on");
    EXPECT_EQ(box->text(QAccessible::Value), form->weekStart()->currentText());
    QAccessibleInterface* path = QAccessible::queryAccessibleInterface(form->folderPath());
    ASSERT_TRUE(path);
    EXPECT_EQ(path->text(QAccessible::Name), "Your plan lives in");
    // A '<' in the description would mean rich-text markup reaching the screen reader.
    EXPECT_FALSE(path->text(QAccessible::Description).contains(u'<'));

    // The expected Tab order, six controls long; five Tabs starting from weekStart must walk it.
    const QList<QWidget*> order{form->weekStart(), form->splitWeekend(), form->showCalendar(), form->folderPath(),
                                form->showFolder(), form->choose()};
    form->weekStart()->setFocus(Qt::TabFocusReason);
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << "Tab " << i;
    }

    // Each closing key gets its own pass; the form is shown and activated again at the start
    // because the previous pass hid it.
    for (const QKeySequence& closing : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(closing.toString().toStdString());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Focus sits on a child control, so the keys must close the window from inside it, not
        // only when the window itself has focus.
        form->splitWeekend()->setFocus();
        QTest::keySequence(form.get(), closing);
        EXPECT_FALSE(form->isVisible());
    }
}
