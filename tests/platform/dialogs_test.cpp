/*
 * Tests the two hosts that can stand behind the program's prompts: the real one, which opens Qt
 * windows and blocks until they are answered, and the scripted one, which answers from a list of
 * expectations. Tests of the real host install it, queue a callback for the next modal window and
 * only then call the prompt, because nothing after that call runs until the window closes. Tests
 * of the scripted host create it on the stack, where it takes over for as long as it lives and
 * reports leftover expectations as it goes away.
 */
#include "platform/dialogs.h"

#include "platform/windowdialogs.h"
#include "support/scripteddialoghost.h"
#include "support/waitfor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using bm::MsgButtons;
using bm::MsgIcon;
using bm::MsgResult;

// Acts on the next modal window once the real host has shown it: the host blocks in exec(), so the
// test's hand comes in through the event loop.
void actOnNextModalWindow(std::function<void(QWidget&)> act)
{
    // Has no parent and deletes itself after its one use. Until a modal window appears it keeps
    // polling, so each call must be followed by exactly one prompt.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before acting, because the action may run the event loop and a further tick
            // would act on the window twice. deleteLater is used since the lambda now running
            // belongs to this timer's connection.
            poll->stop();
            poll->deleteLater();
            act(*modal);
        }
    });
    poll->start();
}

// Copies of what the box showed, taken while it is open, because the tests look at them only after
// the prompt has returned.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Shows nothing itself: records what the real host's box looked like and clicks `press`.
void pressOnNextBox(QMessageBox::StandardButton press, SeenBox* seen)
{
    // Writes through the caller's pointer, so the SeenBox must live until the box has been
    // answered.
    actOnNextModalWindow([press, seen](QWidget& window) {
        auto* box = qobject_cast<QMessageBox*>(&window);
        ASSERT_NE(box, nullptr) << "the modal window is not a message box";
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        QAbstractButton* button = box->button(press);
        if (!button) {
            ADD_FAILURE() << "the box has no such button";
            // Closes the box all the same, so that the blocked prompt returns and the test fails
            // instead of hanging.
            box->reject();
            return;
        }
        button->click();
    });
}

TEST(RealDialogHost, OffersTheButtonsOfEachBoxAndAnswersTheOneClicked)
{
    // A null host selects the real one, which opens actual windows.
    bm::installDialogHost(nullptr);
    using B = QMessageBox::StandardButton;
    const struct
    {
        const char* name;
        MsgButtons buttons;
        // Each button the box must offer, paired with the result that clicking it must give.
        std::vector<std::pair<B, MsgResult>> answers;
    } cases[] = {
        {"OK only", MsgButtons::OkOnly, {{B::Ok, MsgResult::Ok}}},
        {"OK, Cancel", MsgButtons::OkCancel, {{B::Ok, MsgResult::Ok}, {B::Cancel, MsgResult::Cancel}}},
        {"Abort, Retry, Ignore",
         MsgButtons::AbortRetryIgnore,
         {{B::Abort, MsgResult::Abort}, {B::Retry, MsgResult::Retry}, {B::Ignore, MsgResult::Ignore}}},
        {"Yes, No, Cancel",
         MsgButtons::YesNoCancel,
         {{B::Yes, MsgResult::Yes}, {B::No, MsgResult::No}, {B::Cancel, MsgResult::Cancel}}},
        {"Yes, No", MsgButtons::YesNo, {{B::Yes, MsgResult::Yes}, {B::No, MsgResult::No}}},
        {"Retry, Cancel", MsgButtons::RetryCancel, {{B::Retry, MsgResult::Retry}, {B::Cancel, MsgResult::Cancel}}},
    };
    for (const auto& c : cases) {
        // The union of the buttons listed for the case. Comparing it for equality catches an extra
        // button as well as a missing one.
        QMessageBox::StandardButtons offered;
        for (const auto& answer : c.answers)
            offered |= answer.first;
        // A box closes on its first click, so it is opened once per button: "Yes, No, Cancel" runs
        // three times, each time offering all three.
        for (const auto& answer : c.answers) {
            SCOPED_TRACE(
                QStringLiteral("%1, pressing %2").arg(QLatin1String(c.name)).arg(int(answer.first)).toStdString());
            SeenBox seen;
            pressOnNextBox(answer.first, &seen);
            EXPECT_EQ(bm::msgbox(QStringLiteral("Go on?"), c.buttons, QStringLiteral("Refresh"), MsgIcon::Question),
                      answer.second);
            EXPECT_EQ(seen.buttons, offered);
            EXPECT_EQ(seen.icon, QMessageBox::Question);
        }
    }
}

TEST(RealDialogHost, EscapeAnswersTheButtonThatBacksOut)
{
    bm::installDialogHost(nullptr);
    // Not every set has a Cancel button: Yes/No backs out with No, Abort/Retry/Ignore with Abort,
    // and a lone OK with OK.
    const struct
    {
        MsgButtons buttons;
        MsgResult backOut;
    } cases[] = {
        {MsgButtons::OkOnly, MsgResult::Ok},          {MsgButtons::OkCancel, MsgResult::Cancel},
        {MsgButtons::AbortRetryIgnore, MsgResult::Abort}, {MsgButtons::YesNoCancel, MsgResult::Cancel},
        {MsgButtons::YesNo, MsgResult::No},           {MsgButtons::RetryCancel, MsgResult::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        // The computed answer and the one the Escape key gives in a live box are held to the same
        // value, so the two cannot drift apart.
        EXPECT_EQ(bm::msgBackOutAnswer(c.buttons), c.backOut);
        actOnNextModalWindow([](QWidget& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        EXPECT_EQ(bm::msgbox(QStringLiteral("Go on?"), c.buttons, QStringLiteral("Refresh")), c.backOut);
    }
}

TEST(RealDialogHost, ShowsTheProgramNameWhereTheTitleIsEmptyAndTheTextAsPlainText)
{
    bm::installDialogHost(nullptr);
    SeenBox seen;
    pressOnNextBox(QMessageBox::No, &seen);
    // No title is passed, which is what brings in the program name. The tags must reach the box
    // unchanged, neither stripped nor escaped.
    EXPECT_EQ(bm::msgbox(QStringLiteral("Delete <b>2</b> records?"), MsgButtons::YesNo), MsgResult::No);
    EXPECT_EQ(seen.title, QStringLiteral("Brindlemark"));
    EXPECT_EQ(seen.text, QStringLiteral("Delete <b>2</b> records?"));
}

TEST(RealDialogHost, ShowsAnErrorBoxWithNumberDescriptionTitleAndCriticalIcon)
{
    bm::installDialogHost(nullptr);
    SeenBox seen;
    pressOnNextBox(QMessageBox::Ok, &seen);
    bm::showErrorBox(53, QStringLiteral("File not found"), QStringLiteral("Error Loading Folder"));
    // The number and the description are joined into one line, while the third argument becomes
    // the title only.
    EXPECT_EQ(seen.text, QStringLiteral("Error #53 | File not found"));
    EXPECT_EQ(seen.title, QStringLiteral("Error Loading Folder"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(RealDialogHost, InputBoxAnswersTheTypedTextOrNothingWhenCancelled)
{
    bm::installDialogHost(nullptr);
    QString shownPreset;
    actOnNextModalWindow([&shownPreset](QWidget& window) {
        auto* box = qobject_cast<QInputDialog*>(&window);
        ASSERT_NE(box, nullptr);
        // Read before it is overwritten: this is the only moment at which the preset passed by the
        // caller can be seen.
        shownPreset = box->textValue();
        box->setTextValue(QStringLiteral("Shipped"));
        box->accept();
    });
    EXPECT_EQ(bm::dialogs().input(QStringLiteral("Folder name"), QStringLiteral("New Folder"), QStringLiteral("Paid")),
              std::optional<QString>(QStringLiteral("Shipped")));
    EXPECT_EQ(shownPreset, QStringLiteral("Paid"));

    // Cancelling must give no value at all, which callers can tell from an accepted but empty
    // text.
    actOnNextModalWindow([](QWidget& window) { static_cast<QDialog&>(window).reject(); });
    EXPECT_EQ(bm::dialogs().input(QStringLiteral("Folder name"), QStringLiteral("New Folder"), QString()),
              std::nullopt);
}

TEST(RealDialogHost, EnterAnswersTheDefaultButton)
{
    bm::installDialogHost(nullptr);
    // The default button is counted from 1 in the order of the set's name, so for Yes/No 1 is Yes
    // and 2 is No.
    for (const int defaultButton : {1, 2}) {
        SCOPED_TRACE(defaultButton);
        actOnNextModalWindow([](QWidget& box) { QTest::keyClick(&box, Qt::Key_Return); });
        EXPECT_EQ(bm::msgbox(QStringLiteral("Delete?"), MsgButtons::YesNo, QStringLiteral("Delete"), MsgIcon::Question,
                             defaultButton),
                  defaultButton == 1 ? MsgResult::Yes : MsgResult::No);
    }
}

TEST(RealDialogHost, EveryModalWindowHoldsItsTitleAndOffersNoMinimiseOrMaximise)
{
    bm::installDialogHost(nullptr);
    const QString title = QStringLiteral("Confirm Delete Selected Database Records of the Shown Folder");
    // The title bar's measure holds the title in a bold face with room for the bar's buttons.
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The 40 pixels stand for the least room the bar's buttons need beside the bold text.
    EXPECT_GT(bm::titlebarwidth(title), QFontMetrics(bold).horizontalAdvance(title) + 40);

    struct Seen {
        int width = 0;
        Qt::WindowFlags flags;
    };
    // Takes the measurements before it calls answer, since answer closes the window.
    const auto look = [](Seen* seen, std::function<void(QWidget&)> answer) {
        actOnNextModalWindow([seen, answer](QWidget& window) {
            seen->width = window.width();
            seen->flags = window.windowFlags();
            answer(window);
        });
    };
    // Fits all three cases, because message boxes, input boxes and the program's own windows are
    // all QDialogs.
    const auto close = [](QWidget& window) { static_cast<QDialog&>(window).reject(); };
    const struct {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        {"message box", [&] { bm::msgbox(QStringLiteral("Delete?"), MsgButtons::YesNo, title); }},
        {"input box", [&] { bm::dialogs().input(QStringLiteral("Name"), title, QString()); }},
        {"a window of the program's own",
         [&] {
             // 120 pixels is far too narrow for the title, so the host itself must widen the
             // window for the check below to hold.
             QDialog small;
             small.setWindowTitle(title);
             small.resize(120, 60);
             bm::dialogs().exec(small);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        // Must come before show(), which does not return until the window is closed.
        look(&seen, close);
        c.show();
        EXPECT_GE(seen.width, bm::titlebarwidth(title));
        EXPECT_FALSE(seen.flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(seen.flags & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(seen.flags & Qt::WindowContextHelpButtonHint);
        EXPECT_TRUE(seen.flags & Qt::WindowCloseButtonHint);
        // Without this flag the window system may add its default buttons, whatever the other
        // hints say.
        EXPECT_TRUE(seen.flags & Qt::CustomizeWindowHint) << "the window system shows only what is asked for";
    }
}

TEST(RealDialogHost, AWindowWithAWrappedLabelOpensTallEnoughForEveryBoxAboveIt)
{
    bm::installDialogHost(nullptr);
    // Stacked boxes above a long wrapped note, under a title wider than the boxes: the note's lines
    // at the window's width must not be taken from the boxes' heights.
    QDialog window;
    window.setWindowTitle(QStringLiteral("Preferences of the Refresh of the Seller's Listings"));
    auto* layout = new QVBoxLayout(&window);
    std::vector<QWidget*> controls;
    for (int i = 0; i < 5; ++i) {
        auto* box = new QGroupBox(QStringLiteral("Box %1").arg(i), &window);
        auto* inner = new QVBoxLayout(box);
        auto* combo = new QComboBox(box);
        combo->setEditable(true);
        inner->addWidget(combo);
        inner->addWidget(new QCheckBox(QStringLiteral("Choice"), box));
        layout->addWidget(box);
        // Both the box and the combo inside it are measured: a squeezed layout can leave the outer
        // frame tall enough while its contents are cut.
        controls.push_back(box);
        controls.push_back(combo);
    }
    auto* note = new QLabel(QStringLiteral("If you sell with reserve prices it is very important that you set the "
                                           "reserve price setting. If you run a store it is very important that "
                                           "you set the store setting, or store sales are read as auctions."),
                            &window);
    // Wrapping makes the label's height depend on its width, which a plain size hint for the
    // window does not account for.
    note->setWordWrap(true);
    layout->addWidget(note);
    std::vector<std::pair<int, int>> seen;   // height, needed
    // Measured from inside the callback, because the layout has its final sizes only while the
    // window is open.
    actOnNextModalWindow([&](QWidget& shown) {
        for (QWidget* control : controls)
            seen.emplace_back(control->height(), control->minimumSizeHint().height());
        // The label is judged by the height its text needs at the width it really got, not by its
        // minimum hint.
        seen.emplace_back(note->height(), note->heightForWidth(note->width()));
        static_cast<QDialog&>(shown).reject();
    });
    bm::dialogs().exec(window);
    // Five boxes and five combos plus the note make 11 entries. Without this check a callback that
    // never ran would leave the loop below with nothing to compare.
    ASSERT_EQ(seen.size(), controls.size() + 1);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(seen[i].first, seen[i].second);
    }
}

TEST(RealDialogHost, AWindowWiderThanTwoThirdsOfTheScreenOpensWideEnoughForItsControls)
{
    bm::installDialogHost(nullptr);
    // Two panels side by side whose lists need more than two thirds of the screen's width together,
    // under a short title: the title's width must not stand for the window's least width.
    QDialog window;
    window.setWindowTitle(QStringLiteral("Shipping"));
    auto* layout = new QGridLayout(&window);
    // Taken from the screen the test runs on, so that the lists are too wide for two thirds of it
    // at any resolution.
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    std::vector<QWidget*> lists;
    for (int i = 0; i < 2; ++i) {
        auto* panel = new QGroupBox(QStringLiteral("Panel %1").arg(i), &window);
        auto* inner = new QGridLayout(panel);
        auto* list = new QComboBox(panel);
        // Two lists of 3/8 need 3/4 of the width, more than 2/3 but still on the screen: at 1920
        // pixels that is 720 each and 1440 together, against 1280.
        list->setMinimumWidth(screen * 3 / 8);
        inner->addWidget(list, 0, 0);
        layout->addWidget(panel, 0, i);
        lists.push_back(list);
    }
    std::vector<std::pair<int, int>> seen;   // width, needed
    actOnNextModalWindow([&](QWidget& shown) {
        for (QWidget* list : lists)
            seen.emplace_back(list->width(), list->minimumWidth());
        // The window as a whole is checked against its layout too, which adds the margins and
        // frames around the lists.
        seen.emplace_back(shown.width(), shown.layout()->totalMinimumSize().width());
        static_cast<QDialog&>(shown).reject();
    });
    bm::dialogs().exec(window);
    ASSERT_EQ(seen.size(), lists.size() + 1);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(seen[i].first, seen[i].second);
    }
}

// A window brought to the front owns the prompts that come at once, before the window system has
// made it active: owned by the window active before, a box would bring that one up over it.
TEST(RealDialogHost, APromptRightAfterAWindowIsBroughtToTheFrontStandsOverThatWindow)
{
    bm::installDialogHost(nullptr);
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.show();
    main.activateWindow();
    // Activation is granted by the window system some time after the request, so the test waits
    // for it, up to 30 seconds, before relying on it.
    ASSERT_TRUE(bm::test::waitFor([&] { return QApplication::activeWindow() == &main; }, 30000));
    // Opens a box, notes its parent and dismisses it. The result is shared with the callback
    // through a shared_ptr, and the QPointer inside turns null if the parent is destroyed in the
    // meantime.
    const auto ownerOfNextBox = [] {
        auto owner = std::make_shared<QPointer<QWidget>>();
        actOnNextModalWindow([owner](QWidget& box) {
            *owner = box.parentWidget();
            static_cast<QDialog&>(box).reject();
        });
        bm::msgbox(QStringLiteral("The page could not be read."), MsgButtons::OkOnly, QStringLiteral("Error"));
        return owner->data();
    };

    QWidget progress;
    progress.setWindowTitle(QStringLiteral("progress"));
    // There is deliberately no wait after this call: the main window may still be the active one
    // when the next box opens, and the box must belong to progress even so.
    bm::bringToFront(progress);
    EXPECT_EQ(ownerOfNextBox(), &progress) << "the box came before the window system made the window active";
    // Its own box answered, the window stays the one in front.
    EXPECT_EQ(ownerOfNextBox(), &progress);

    // The seller turns to the main window: prompts are its own again.
    main.activateWindow();
    // The wait matters here: only once the main window is really active does progress lose its
    // claim to the prompts.
    ASSERT_TRUE(bm::test::waitFor([&] { return QApplication::activeWindow() == &main; }, 30000));
    EXPECT_EQ(ownerOfNextBox(), &main);
    // Brought up again, while the main window is still the active one.
    bm::bringToFront(progress);
    EXPECT_EQ(ownerOfNextBox(), &progress);
    // Hidden, it owns nothing.
    progress.hide();
    // Only rules out the hidden window; whether the box then belongs to the main window or to none
    // is left open.
    EXPECT_NE(ownerOfNextBox(), &progress);
}

TEST(ScriptedDialogHost, AnswersExpectedPromptsInTurnAndLogsThem)
{
    bm::test::ScriptedDialogHost host;
    // Expectations are queued in the order of the chain and must be met in that order. The nullopt
    // for the colour stands for a cancelled chooser.
    host.expectMessage("Delete Records", bm::test::containing(QStringLiteral("2 records")), MsgResult::Yes)
        .expectInput("New Folder", QStringLiteral("Shipped"))
        .expectSaveFile(QStringLiteral("/tmp/out.csv"))
        .expectColor(std::nullopt);

    EXPECT_EQ(bm::msgbox(QStringLiteral("Delete 2 records?"), MsgButtons::YesNo, QStringLiteral("Delete Records")),
              MsgResult::Yes);
    EXPECT_EQ(bm::dialogs().input(QStringLiteral("Name"), QStringLiteral("New Folder"), QString()),
              std::optional<QString>(QStringLiteral("Shipped")));
    EXPECT_EQ(bm::dialogs().saveFileName(QStringLiteral("Export"), QStringLiteral("sales.csv"), QString()),
              QStringLiteral("/tmp/out.csv"));
    EXPECT_EQ(bm::dialogs().color(Qt::red, QStringLiteral("Row Colour")), std::nullopt);

    // Nothing may be left in the queue, or the host would report it as a failure when it is
    // destroyed.
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(host.log().size(), 4u);
    EXPECT_EQ(host.log()[0].text, QStringLiteral("Delete 2 records?"));
    EXPECT_EQ(host.log()[1].kind, bm::test::PromptKind::Input);
    // For a file chooser the log holds the name that was proposed, not the path given as the
    // answer.
    EXPECT_EQ(host.log()[2].text, QStringLiteral("sales.csv"));
}

TEST(ScriptedDialogHost, HandsTheWindowToTheTestAndAnswersItsResult)
{
    bm::test::ScriptedDialogHost host;
    QDialog window;
    // The expectation finds the window by this object name, not by its title or class.
    window.setObjectName(QStringLiteral("inputform"));
    auto* text = new QLineEdit(&window);
    text->setObjectName(QStringLiteral("Text1"));
    // The handler plays the user: it works on the window's own widgets, and the value it returns
    // becomes the result of exec().
    host.expectDialog(QStringLiteral("inputform"), [](QDialog& shown) {
        shown.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("typed"));
        return int(QDialog::Accepted);
    });

    EXPECT_EQ(bm::dialogs().exec(window), QDialog::Accepted);
    EXPECT_EQ(text->text(), QStringLiteral("typed"));
    // The result must also be stored in the window, for code that asks the dialog after exec() has
    // returned.
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST(ScriptedDialogHost, FailsTheTestOnAPromptNobodyExpectedAndAnswersTheSafeButton)
{
    // Starts as the opposite of the expected answer, so a prompt that assigned nothing would be
    // noticed.
    static MsgResult answer = MsgResult::Yes;
    // The macro wants exactly one non-fatal failure containing the given text, so a second
    // complaint from the host would fail this test too.
    EXPECT_NONFATAL_FAILURE(
        {
            bm::test::ScriptedDialogHost host;
            answer = bm::msgbox(QStringLiteral("Delete all records?"), MsgButtons::YesNo, QStringLiteral("Careful"));
        },
        "Unexpected message box: title \"Careful\", text \"Delete all records?\"");
    // No is the button that backs out of a Yes/No box, so code under test does not go on to delete
    // anything after an unexpected prompt.
    EXPECT_EQ(answer, MsgResult::No);

    static std::optional<QString> typed = QStringLiteral("x");
    EXPECT_NONFATAL_FAILURE(
        {
            bm::test::ScriptedDialogHost host;
            typed = bm::dialogs().input(QStringLiteral("Name"), QStringLiteral("Rename"), QStringLiteral("old"));
        },
        "Unexpected input box");
    EXPECT_EQ(typed, std::nullopt);
}

TEST(ScriptedDialogHost, FailsTheTestOnAPromptOutOfTurn)
{
    static MsgResult answer = MsgResult::Ok;
    // The early "Second" causes the one failure and must not use up any expectation. "First" and
    // "Second" then arrive in turn and empty the queue, so the host's destructor has nothing to
    // add.
    EXPECT_NONFATAL_FAILURE(
        {
            bm::test::ScriptedDialogHost host;
            host.expectMessage("First", bm::test::TextMatch(), MsgResult::Ok)
                .expectMessage("Second", bm::test::TextMatch(), MsgResult::Yes);
            answer = bm::msgbox(QStringLiteral("?"), MsgButtons::YesNoCancel, QStringLiteral("Second"));
            bm::msgbox(QStringLiteral("!"), MsgButtons::OkOnly, QStringLiteral("First"));
            bm::msgbox(QStringLiteral("?"), MsgButtons::YesNoCancel, QStringLiteral("Second"));
        },
        "expected message box with title \"First\"");
    // The answer to the prompt that came out of turn: the back-out button of Yes/No/Cancel, not
    // the Yes scripted for "Second".
    EXPECT_EQ(answer, MsgResult::Cancel);
}

TEST(ScriptedDialogHost, FailsTheTestForExpectationsNeverMet)
{
    // No prompt is made inside the block, so the failure comes from the host's destructor at the
    // closing brace, while the macro is still collecting failures.
    EXPECT_NONFATAL_FAILURE(
        {
            bm::test::ScriptedDialogHost host;
            host.expectOpenFile(QStringLiteral("/tmp/a.csv"), "Import");
        },
        "Expected open-file chooser was never shown: title \"Import\"");
}

TEST(ScriptedDialogHost, FailsTheTestWhenTheScriptedAnswerIsNotAButtonOfTheBox)
{
    static MsgResult answer = MsgResult::Ok;
    // The empty TextMatch accepts any title, so the expectation does match and only its answer is
    // wrong: Yes for a box that has just OK.
    EXPECT_NONFATAL_FAILURE(
        {
            bm::test::ScriptedDialogHost host;
            host.expectMessage(bm::test::TextMatch(), "Saved.", MsgResult::Yes);
            answer = bm::msgbox(QStringLiteral("Saved."), MsgButtons::OkOnly);
        },
        "has no such button");
    // The box is answered with its own back-out button, OK, so the caller never receives a result
    // that its set of buttons cannot give.
    EXPECT_EQ(answer, MsgResult::Ok);
}

TEST(ScriptedDialogHost, PutsThePreviousHostBackWhenItGoesAway)
{
    // Compared by address, which proves that the very same host object is back and not a new one
    // of the same type.
    bm::DialogHost* before = &bm::dialogs();
    {
        bm::test::ScriptedDialogHost host;
        EXPECT_EQ(&bm::dialogs(), &host);
    }
    EXPECT_EQ(&bm::dialogs(), before);
}

} // namespace
