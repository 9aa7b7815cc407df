/*
 * Checks the local listing preview from the page text up to the window that shows it. The first
 * fixture fills a poster grid and compares the page built from it, character for character, then
 * feeds hostile markup to the cleaning step, and finally runs the whole preview: page built,
 * cleaned, written to preview.htm and loaded in the window. The second fixture starts from the
 * real poster window and its Post button, where a question decides between cancelling, going on to
 * posting and previewing. Settings, the poster grid, the variables table and the preview window
 * are shared by the whole process, so set-up and individual cases reset what they depend on.
 */
#include "support/controls.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/waitfor.h"

#include "listing/posterwindow.h"

#include "core/appfolders.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "listing/listingglobals.h"
#include "listing/postercommands.h"
#include "listing/postertable.h"
#include "platform/browser.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "publish/posting.h"
#include "publish/ui/listingpreviewform.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/webglobals.h"

#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace bm;
using bm::test::ScriptedDialogHost;

namespace {

// Gives an empty string when the file cannot be opened, so a missing file fails a later contains()
// check instead of stopping the test; it cannot be told apart from an empty file.
QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The grid gets its full size before the values go in, so that the rows named by the postrow
// constants exist. Rows not listed are left alone, which for a new Grid means blank.
void listing(Grid& poster, const std::vector<std::pair<int, QString>>& values)
{
    poster.setCols(kPosterCols);
    poster.setRows(kPosterRows);
    for (const auto& [row, value] : values)
        poster.setTextMatrix(row, kValueCol, value);
}

class ListingPreviewTest : public ::testing::Test
{
protected:
    // One test below switches promotead on and does not switch it back. Resetting it here keeps
    // the promote text out of the exact page comparisons of the other tests, whatever order they
    // run in.
    void SetUp() override
    {
        g().apppath = applicationfolder();
        makefolders();
        settings().promotead = false;
    }
};

const QString kHost = QStringLiteral("http://host.example/pix/");
// The return policy block as it comes out with no policy text filled in. Without a template the
// page still carries this empty frame right after the description, so the expected pages have to
// include it.
const QString kPolicy = QStringLiteral("<p align=\"left\"><font color=\"#FF0000\"><strong></strong></font></p>");

TEST_F(ListingPreviewTest, ThePageIsTheDescriptionThenTheMainAndTheGalleryPicture)
{
    // An empty `pictures` means that the page ends right after the policy block. The main picture
    // comes out centred and in its own size, the gallery picture on the left under a caption and
    // at a fixed 96 by 72.
    const struct {
        const char* name;
        QString picurl;
        QString image1;
        QString gallery;
        QString pictures; // what follows the description
    } cases[] = {
        {"no main picture, no gallery", QString(), QString(), QString(), QString()},
        {"Image 1 as the main picture, Image 1 empty: the host address itself", QStringLiteral("Use Image1 Pix"),
         QString(), QString(), "<P align=center><BR><img src=\"" + kHost + "\"></P>"},
        {"a file name: the host address in front", QStringLiteral("main.jpg"), QString(), QString(),
         "<P align=center><BR><img src=\"" + kHost + "main.jpg\"></P>"},
        {"a name without a dot is no picture", QStringLiteral("main"), QString(), QString(), QString()},
        {"a gallery picture with an address of its own", QString(), QString(),
         QStringLiteral("http://pix.example/g.jpg"),
         QStringLiteral("<P align=left>Gallery Pix<BR><img src=\"http://pix.example/g.jpg\" width=96 height=72></P>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for each case, so that no picture value from the case before can slip into
        // this page.
        Grid poster;
        listing(poster, {{postrow::Description, QStringLiteral("Lamp.")},
                                     {postrow::ImageHostUrl, kHost},
                                     {postrow::PicUrl, c.picurl},
                                     {postrow::Image1, c.image1},
                                     {postrow::Gallery, c.gallery}});
        // The whole page is compared, with the wrapper tags and the closing line end. For
        // "main.jpg" that is the rule and "Lamp.", the policy block, the centred picture
        // paragraph, then the closing tags and CR LF.
        EXPECT_EQ(listingpreviewpage(poster),
                  "<HTML><BODY><HR><BR>Lamp." + kPolicy + c.pictures + QStringLiteral("</BODY></HTML>\r\n"));
    }
}

TEST_F(ListingPreviewTest, WithATemplateThePageHoldsTheTemplatesOwnBodyTag)
{
    const QString path = g().apppath + QStringLiteral("/Post/Templates/t.htm");
    // The template has to be on disk before the page is built, because the poster row holds just
    // its path and the text is read from there.
    writeFileAtomically(path, "<html><body bgcolor=\"#ffffff\"><DESCRIPTION></body></html>");
    Grid poster;
    listing(poster, {{postrow::Description, QStringLiteral("Lamp.")}, {postrow::TemplateFile, path}});
    // "Lamp." takes the place of the <DESCRIPTION> mark. The template's html tags are dropped but
    // its body tag stays, nested in the page's own, so that its background colour is kept. The
    // policy block, which is added when there is no template, does not appear here.
    EXPECT_EQ(listingpreviewpage(poster),
              QStringLiteral("<HTML><BODY><HR><BR><body bgcolor=\"#ffffff\">Lamp.</body></BODY></HTML>\r\n"));
}

// The preview talks to no one: the promote text comes from the eBay variables table as it is kept,
// and a desktop that never had one (or is offline) still gets its preview, with nothing said.
TEST_F(ListingPreviewTest, ThePromoteTextComesFromTheKeptTableAndItsLackStopsNothing)
{
    settings().promotead = true;
    Grid poster;
    listing(poster, {{postrow::Description, QStringLiteral("Lamp.")}});
    const QString bare = "<HTML><BODY><HR><BR>Lamp." + kPolicy + QStringLiteral("</BODY></HTML>\r\n");
    // A reference to the one table the program keeps, not a copy: what a case writes here is what
    // the page builder finds, and it would outlast the test without the clearing at the end.
    Grid& vars = ebayvarsgrid();
    const struct {
        const char* name;
        int rows;
        QString promote;
        QString page;
    } cases[] = {
        {"a kept promote text", 2, QStringLiteral("<i>Listed with care</i>"),
         "<HTML><BODY><HR><BR>Lamp." + kPolicy + QStringLiteral("<i>Listed with care</i></BODY></HTML>\r\n")},
        {"a kept table without the key", 2, QString(), bare},
        {"no table at all", 0, QString(), bare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vars.setCols(6);
        vars.setRows(c.rows);
        // Row 0 is the heading, so two rows mean one entry, in row 1. With no rows there is no
        // cell to write to, and the case stands for a table that was never fetched.
        if (c.rows > 0) {
            // Column 0 holds the key and column 1 its text. An empty promote text in the case is
            // turned into a different key, so that the lookup of "promote" finds no row at all,
            // rather than a row with a blank value.
            vars.setTextMatrix(1, 0, c.promote.isEmpty() ? QStringLiteral("post_part4") : QStringLiteral("promote"));
            vars.setTextMatrix(1, 1, c.promote);
        }
        ScriptedDialogHost host; // any message fails the test
        EXPECT_EQ(listingpreviewpage(poster), c.page);
        // A missing table must not be treated as a reason to shut the program down.
        EXPECT_FALSE(webg().programending);
    }
    clearebayvars();
}

TEST_F(ListingPreviewTest, ActiveContentIsRemovedWhateverItsLetterCase)
{
    // Elements that run or load something go together with their content: the "in" between the
    // IFrame tags disappears too. Where just an attribute is active, the attribute alone goes, so
    // the link keeps its tag and its text "go". A meta tag without a refresh stays, and so does
    // ordinary markup, letter for letter.
    const struct {
        const char* name;
        QString page;
        QString shown;
    } cases[] = {
        {"scripts", QStringLiteral("a<SCRIPT>x()</SCRIPT>b<Script type=\"text/javascript\">y()</sCRIPT >c"),
         QStringLiteral("abc")},
        {"event handlers", QStringLiteral("<BODY ONLOAD=\"x()\"><img src=\"p.jpg\" OnMouseOver='y()'>"),
         QStringLiteral("<BODY><img src=\"p.jpg\">")},
        {"frames", QStringLiteral("<FRAMESET><FRAME SRC=\"http://x.example\"></FRAMESET><IFrame src=\"x\">in</IFRAME>ok"),
         QStringLiteral("ok")},
        {"objects and embeds", QStringLiteral("<OBJECT data=\"x.swf\"><PARAM name=a></OBJECT><EMBED SRC=\"x.swf\">ok"),
         QStringLiteral("ok")},
        {"a meta refresh", QStringLiteral("<META HTTP-EQUIV=\"REFRESH\" CONTENT=\"0;URL=http://x.example\"><meta name=\"k\">"),
         QStringLiteral("<meta name=\"k\">")},
        {"a script address", QStringLiteral("<A HREF=\"JavaScript:x()\">go</A>"), QStringLiteral("<A>go</A>")},
        {"what shows stays", QStringLiteral("<p align=center><b>Lamp</b> &pound;5 <img src=\"http://h/p.jpg\"></p>"),
         QStringLiteral("<p align=center><b>Lamp</b> &pound;5 <img src=\"http://h/p.jpg\"></p>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(previewsafe(c.page), c.shown);
    }
}

// Spellings a browser still runs: attributes without quotes, a slash or a line end for a blank,
// character references and control characters inside a script address, the page's base and forms.
// Whatever the cleaned page keeps, read back as a browser reads it, runs nothing.
TEST_F(ListingPreviewTest, ActiveContentInOddSpellingsIsRemovedToo)
{
    // These pages have no expected output of their own. The exact result may vary as long as none
    // of the active spellings searched for below can be found in it.
    const char* const pages[] = {
        "<img src=x onerror=steal()>",
        "<img src=\"x\"/onerror=steal()>",
        "<svg/onload=steal()>",
        "<img src=\"x\"\nONERROR\n=\nsteal()>",
        "<a href=javascript:steal()>go</a>",
        "<a href=\" JaVaScRiPt:steal()\">go</a>",
        "<a href=\"jav&#x09;ascript:steal()\">go</a>",
        "<a href=\"jav&#97;script:steal()\">go</a>",
        "<a href=\"&#106;&#97;&#118;&#97;&#115;&#99;&#114;&#105;&#112;&#116;&#58;steal()\">go</a>",
        "<a href=\"&#x6A;avascript&colon;steal()\">go</a>",
        "<a href=\"java\tscript:steal()\">go</a>",
        "<a href=\"VBScript:steal()\">go</a>",
        "<form action=javascript:steal()><button>go</button></form>",
        "<iframe src=data:text/html,x></iframe>ok",
        "<meta http-equiv=refresh content=0;url=http://x.example>",
        "<svg><script>steal()</script></svg>",
        "<ScRiPt\n>steal()</ScRiPt\n>",
        "<object data=x.swf>",
        "<base href=http://evil.example/>",
    };
    const auto decoded = [](QString text) {
        // As a browser reads an attribute: references decoded, blanks and control characters
        // inside a scheme dropped, letter case ignored.
        static const QRegularExpression decimal(QStringLiteral("&#(\\d+);?"));
        static const QRegularExpression hex(QStringLiteral("&#[xX]([0-9a-fA-F]+);?"));
        // Each pass replaces the first reference and searches again from the start, so a reference
        // that takes shape through an earlier replacement is decoded as well. The text gets
        // shorter every time, which ends the loop. Example: "jav&#97;script:" has 97 turned into
        // "a" and reads "javascript:".
        for (QRegularExpressionMatch m = decimal.match(text); m.hasMatch(); m = decimal.match(text))
            text.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
        for (QRegularExpressionMatch m = hex.match(text); m.hasMatch(); m = hex.match(text))
            text.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt(nullptr, 16)));
        text.replace(QStringLiteral("&colon;"), QStringLiteral(":"));
        // Has to come after the decoding, since a reference may itself stand for a blank:
        // "jav&#x09;ascript:" first gets a real tab, which is then dropped to leave "javascript:".
        // Blanks go from the whole page, so a tag name split from its bracket by a line end is
        // joined up too.
        text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x20]")));
        return text.toLower();
    };
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        const QString shown = decoded(previewsafe(QString::fromUtf8(page)));
        // The search words are in lower case and hold no blanks, because decoded() leaves neither
        // capitals nor blanks in the text. Each word is looked for in every page, whichever trick
        // that page was written for.
        for (const char* active : {"javascript:", "vbscript:", "<script", "onerror", "onload", "<iframe", "<object", "http-equiv",
                                   "<base"})
            EXPECT_FALSE(shown.contains(QLatin1String(active))) << previewsafe(QString::fromUtf8(page)).toStdString();
    }
}

TEST_F(ListingPreviewTest, APreviewIsWrittenSafeOverTheLastOneAndShownInThePreviewWindow)
{
    const QString path = troubleshootingPath(QStringLiteral("preview.htm"));
    // Something must already be there, so that the test proves replacement and not just the
    // writing of a new file.
    writeFileAtomically(path, "an older preview");
    postgrid().setCols(kPosterCols);
    postgrid().setRows(kPosterRows);
    // The pound sign is outside ASCII and would come out garbled if the file were written in one
    // encoding and read in another. The script and the onerror handler give the cleaning step
    // something to remove on this path as well.
    postgrid().setTextMatrix(postrow::Description, kValueCol,
                             QStringLiteral("Brass lamp \u00a35<script>steal()</script><img src=\"x.jpg\" onerror=\"steal()\">"));
    previewlisting();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "the page names no charset: the byte-order mark says UTF-8";
    // Skips the three bytes of the mark, so that the text compared below begins at <HTML>.
    const QString written = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(written.startsWith(QStringLiteral("<HTML><BODY><HR><BR>Brass lamp \u00a35<img src=\"x.jpg\">")))
        << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("steal"), Qt::CaseInsensitive));
    listingpreviewform* window = listingpreviewformloaded();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Listing Preview"));
    // The browser loads the page in the background, hence the wait of up to 20 seconds. It must
    // come before the check for "steal", which a page not yet loaded would pass without proving
    // anything.
    ASSERT_TRUE(test::waitFor([&] { return window->browser().html().contains(QStringLiteral("Brass lamp \u00a35")); }, 20000));
    EXPECT_FALSE(window->browser().html().contains(QStringLiteral("steal")));

    // Again: the same window, the new page.
    postgrid().setTextMatrix(postrow::Description, kValueCol, QStringLiteral("Copper kettle"));
    previewlisting();
    // The same pointer as before: a second preview reuses the open window and does not put another
    // one beside it.
    EXPECT_EQ(listingpreviewformloaded(), window);
    EXPECT_TRUE(fileText(path).contains(QStringLiteral("Copper kettle")));
    ASSERT_TRUE(test::waitFor([&] { return window->browser().html().contains(QStringLiteral("Copper kettle")); }, 20000));
}

// The poster as the seller uses it, its Post command answered by this part.
class PosterPreviewTest : public listing_test::PosterWindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first because the last line here uses the window inherited from it.
        // Auction type and toolbar are set before the activation, so that the window comes up with
        // its Post command ready.
        PosterWindowTest::SetUp();
        settings().promotead = false;
        listingg().auctiontype = QStringLiteral("Regular");
        enablepostertoolbar();
        window->Form_Activate();
    }
};

// "Post Preview Options" answered with a click on one of its buttons.
std::function<int(QDialog&)> clickChoice(const char* button)
{
    // Returns the result the dialog itself arrived at, so the answer comes from the button's own
    // handler and not from the script. The name is captured as a bare pointer and must outlive the
    // function, which the string literals passed here do.
    return [button](QDialog& dialog) {
        dialog.show();
        // A click sent to a window not yet on screen could be lost, so the exposure is awaited
        // first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(&test::control<QPushButton>(dialog, button), Qt::LeftButton);
        return dialog.result();
    };
}

TEST_F(PosterPreviewTest, ThePreviewQuestionGoesOnToPostingOnlyForPreviewOnEbayOrWhenSwitchedOff)
{
    // Two separate outcomes per button: the return value says whether posting goes on, the window
    // whether a preview was made. Cancel gives neither, and no button gives both.
    const struct {
        const char* name;
        const char* button; // nullptr: the question is not asked
        bool postingGoesOn;
        bool previewShown;
    } cases[] = {
        {"Cancel", "Command3", false, false},
        {"Preview on eBay", "Command2", true, false},
        {"Preview Locally", "Command1", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the window a previous case or test may have left, so that finding one afterwards
        // proves that this case opened it. Deleting a null pointer does nothing.
        delete listingpreviewformloaded();
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("previewselectform"), clickChoice(c.button));
        EXPECT_EQ(askpostpreview(), c.postingGoesOn);
        EXPECT_EQ(listingpreviewformloaded() != nullptr, c.previewShown);
    }
    // The switch file, whatever the letter case of its name: no question, straight to posting.
    delete listingpreviewformloaded();
    // The file is empty: its being there is what counts. No scripted answer is set up for the call
    // that follows, as no question should come.
    writeFileAtomically(g().apppath + QStringLiteral("/Config/NoPreviewOption.CFG"), QByteArray());
    EXPECT_TRUE(askpostpreview());
    EXPECT_EQ(listingpreviewformloaded(), nullptr);
}

TEST_F(PosterPreviewTest, ThePostButtonsPreviewLocallyChoiceShowsTheListingInThePreviewWindow)
{
    // If the command were disabled, the presses below would do nothing and the failures would
    // point at the preview instead of the toolbar.
    ASSERT_TRUE(action("PostAuction").isEnabled());
    postgrid().setTextMatrix(postrow::Title, kValueCol, QStringLiteral("Brass Lamp"));
    postgrid().setTextMatrix(postrow::Description, kValueCol, QStringLiteral("A brass lamp, working."));
    {
        // Lives in a block of its own, so that this host is gone before the second one takes over
        // the dialogs.
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("previewselectform"), clickChoice("Command3"));
        press("PostAuction");
        // Nothing pending means the question really was asked; without this check a dead button
        // would look just like Cancel.
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(listingpreviewformloaded(), nullptr) << "Cancel shows nothing";

    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("previewselectform"), clickChoice("Command1"));
    press("PostAuction");
    EXPECT_EQ(host.pending(), 0);
    listingpreviewform* preview = listingpreviewformloaded();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    ASSERT_TRUE(test::waitFor([&] { return preview->browser().html().contains(QStringLiteral("A brass lamp, working.")); }, 20000));
    EXPECT_TRUE(test::control<QStatusBar>(*preview, "StatusBar1").currentMessage().endsWith(QStringLiteral("preview.htm")));
    EXPECT_TRUE(preview->geometry().contains(window->geometry().center())) << "opened over the poster";

    // The preview takes clicks while the modal poster shows, and Esc closes it.
    QTest::keyClick(preview, Qt::Key_Escape);
    // Waits for the form to be gone altogether, not just hidden, as the lookup must give null
    // again.
    EXPECT_TRUE(test::waitFor([] { return listingpreviewformloaded() == nullptr; }, 5000));
    EXPECT_TRUE(window->isVisible()) << "the poster stays";
}

} // namespace
