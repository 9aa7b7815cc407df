/*
 * Checks the HTML a listing's description becomes when it is put together from the poster grid,
 * with or without a template file. The fixture fills one grid with known values; the tests then
 * vary the template, single rows, the promote option or the switch file and compare the resulting
 * text. builddescription() expands a template and yields an empty string when there is none to
 * read, while composedescription() then falls back to the plain description with picture and
 * policy paragraphs, and adds the promote text last. The application folder, settings() and
 * ebayvarsgrid() live outside the fixture, so SetUp puts back what the tests rely on.
 */
#include "support/scripteddialoghost.h"
#include "support/testenv.h"

#include "core/appfolders.h"
#include "core/globals.h"
#include "core/settings.h"
#include "listing/postertable.h"
#include "platform/grid.h"
#include "platform/tablefile.h"
#include "publish/description.h"
#include "web/ebayvars.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace bm;

namespace {

// A listing with a value in every row a description reads; the template row names `templatePath`.
class DescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come first: templatePath below is built on this path, and the tests write their
        // files into folders under it.
        g().apppath = applicationfolder();
        makefolders();
        // One test switches this on, and the setting outlives the fixture; left on, it would add
        // the promote text to descriptions that are compared in full.
        settings().promotead = false;
        // The cell values are picked to tell the paths apart. Image 2 stays empty, image 3 is a
        // full address, and images 1 and 4 are bare names that need the host's address in front.
        // The description holds a tag of its own, which comes out as 7.50 through a template but
        // stays as typed without one.
        poster.setCols(kPosterCols);
        poster.setRows(kPosterRows);
        set(postrow::Title, "Brass Lamp");
        set(postrow::Description, "Old lamp for <SHIPPING>.");
        set(postrow::SubTitle, "Works");
        set(postrow::Image1, "lamp1.jpg");
        set(postrow::Image1 + 2, "http://pix.example/3.jpg");
        set(postrow::Image4, "lamp4.jpg");
        set(postrow::ImageHostUrl, "http://host.example/pix/");
        set(postrow::ShippingFirst, "7.5");
        set(postrow::InsurancePerItem, "abc");
        // The five rows from Misc1 on are consecutive and hold m1 to m5, so a tag that reads the
        // wrong row shows at once. Of the rows given by number below, 77 feeds <INV_CATEGORY> and
        // 67 feeds <POLICY>.
        for (int n = 0; n < 5; ++n)
            set(postrow::Misc1 + n, QStringLiteral("m%1").arg(n + 1));
        set(postrow::Vendor, "Acme");
        set(postrow::Catalogue, "C-12");
        set(77, "Lamps");
        set(67, "No returns");
        // Only the name is set here. A test that wants the template read has to call
        // writeTemplate() first.
        templatePath = g().apppath + QStringLiteral("/Post/Templates/lamp.htm");
        set(postrow::TemplateFile, templatePath);
        // The table is shared between tests, so a promote text set by one must not be found by the
        // next.
        clearebayvars();
    }

    void set(int row, const QString& value) { poster.setTextMatrix(row, kValueCol, value); }
    // Literals are taken as UTF-8, which matters for the picture names with accented letters.
    void set(int row, const char* value) { set(row, QString::fromUtf8(value)); }
    // Takes raw bytes rather than a QString so that a case can decide the encoding of the file,
    // such as a single 0xA3 byte or UTF-16.
    void writeTemplate(const QByteArray& bytes) { writeFileAtomically(templatePath, bytes); }
    // Makes the promote key the only entry of the shared table: row 0 is the heading, and row 1
    // has the key in column 0 and its text in column 1. A second call replaces the text, which
    // lets one test run through several.
    static void setPromote(const QString& text)
    {
        Grid& vars = ebayvarsgrid();
        vars.setCols(6);
        vars.setRows(2);
        vars.setTextMatrix(0, 0, QStringLiteral("key"));
        vars.setTextMatrix(1, 0, QStringLiteral("promote"));
        vars.setTextMatrix(1, 1, text);
    }

    // Belongs to the fixture object, which gtest creates anew for each test, so changed rows need
    // no putting back, unlike the shared settings and table.
    Grid poster;
    QString templatePath;
};

// What follows the image 1 paragraph in a plain description: image 3 with its own address, image 4
// behind the host's address, then the policy. Empty image 2 leaves no paragraph.
const QString kPlainTail = QStringLiteral(
    "<p align=\"center\"><img src=\"http://pix.example/3.jpg\" border=\"4\"></p>"
    "<p align=\"center\"><img src=\"http://host.example/pix/lamp4.jpg\" border=\"4\"></p>"
    "<p align=\"left\"><font color=\"#FF0000\"><strong>No returns</strong></font></p>");
// Kept apart from the tail because the PicUrl row decides whether this paragraph appears at all.
const QString kImage1Paragraph =
    QStringLiteral("<p align=\"center\"><img src=\"http://host.example/pix/lamp1.jpg\" border=\"4\"></p>");

TEST_F(DescriptionTest, ATemplateIsExpandedAroundTheDescriptionAndItsPictures)
{
    // Text outside the body tags is dropped and the tags themselves stay; with only an opening tag
    // the text runs to the end. For empty image 2, <PIX2> and <PIXNAME2> give nothing, but </PIX2>
    // still gives the bare host address. Money is read from the start of the cell and shown with
    // two decimals: "7.5" becomes 7.50, while "abc" and an empty cell become .00. A lone 0xA3 byte
    // is not valid UTF-8, so that file has to be read in the Windows code page to give the pound
    // sign.
    const struct {
        const char* name;
        QByteArray file;
        QString expected;
    } cases[] = {
        {"body tags in lower case with attributes cut the text, both kept",
         "<html><head><title>x</title></head><body bgcolor=white><DESCRIPTION></body></html>",
         "<body bgcolor=white>Old lamp for 7.50.</body>"},
        {"no body tags: the whole text", "<DESCRIPTION>|<TITLELINE>", "Old lamp for 7.50.|Brass Lamp"},
        {"an opening body tag alone", "junk<BODY><SUBTITLE>", "<BODY>Works"},
        {"each picture tag",
         "<BODY><PIX1>|</PIX1>|<PIXNAME1>|<PIX2>|</PIX2>|<PIXNAME2>|<PIX3>|</PIX3>|<PIXNAME3>|<PIX4>|</PIX4>|<PIXNAME4></BODY>",
         "<BODY><img src=\"http://host.example/pix/lamp1.jpg\"></a>|http://host.example/pix/lamp1.jpg|lamp1.jpg"
         "||http://host.example/pix/|"
         "|<img src=\"http://pix.example/3.jpg\"></a>|http://pix.example/3.jpg|http://pix.example/3.jpg"
         "|<img src=\"http://host.example/pix/lamp4.jpg\"></a>|http://host.example/pix/lamp4.jpg|lamp4.jpg</BODY>"},
        {"the field tags, money from the number at the start of its cell",
         "<SHIPPING>|<SHIPPING2>|<INSURANCE>|<MISC1>|<MISC2>|<MISC3>|<MISC4>|<MISC5>|<VENDOR>|<CAT#>|<CATALOGUE>"
         "|<INV_CATEGORY>|<TITLELINE>|<SUBTITLE>|<POLICY>",
         "7.50|.00|.00|m1|m2|m3|m4|m5|Acme|C-12|C-12|Lamps|Brass Lamp|Works|No returns"},
        {"escaped tags work as the plain ones; other letter case and upper-case hex do not",
         "&lt;VENDOR&gt;|%3cSUBTITLE%3e|<vendor>|%3CSUBTITLE%3E|&amp;lt;CAT#&amp;gt;",
         "Acme|Works|<vendor>|%3CSUBTITLE%3E|C-12"},
        {"entities decoded", "&pound;5 %40 &quot;x&quot;", "\u00a35 @ \"x\""},
        {"a template in the Windows code page", "<BODY>\xa3<DESCRIPTION></BODY>", "<BODY>\u00a3Old lamp for 7.50.</BODY>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeTemplate(c.file);
        // The caller hands over the description text here, whereas composedescription() takes it
        // from the grid itself. With the promote option off, both must give the same result when a
        // template is found.
        EXPECT_EQ(builddescription(poster, poster.TextMatrix(postrow::Description, kValueCol)), c.expected);
        EXPECT_EQ(composedescription(poster), c.expected) << "the template replaces the plain description";
    }
}

// The template row of a listing that came from elsewhere (an inventory import, another machine)
// may name any file: only an HTML file is read into a description that goes out to eBay, wherever
// the seller keeps it; anything else leaves the plain description.
TEST_F(DescriptionTest, OnlyAnHtmlFileIsReadAsTheTemplate)
{
    // Outside the application folder on purpose, so that the cases show the extension decides and
    // not the place.
    const QString elsewhere = QDir::tempPath() + QStringLiteral("/bm-description-test");
    QDir().mkpath(elsewhere);
    // The marker word sits inside the body tags, so it reaches the output whenever the file is
    // read as a template. The <DESCRIPTION> tag lets the listing's own text come through in that
    // case too.
    const QByteArray secret = "<BODY>password=hunter2 <DESCRIPTION></BODY>";
    const struct {
        const char* name;
        QString path;
        bool read;
    } cases[] = {
        {"a settings file of the program", g().apppath + QStringLiteral("/Config/ftp.cfg"), false},
        {"a file without an extension", elsewhere + QStringLiteral("/id_rsa"), false},
        {"a text file", elsewhere + QStringLiteral("/notes.txt"), false},
        {"an HTML file in another folder, the extension in capitals", elsewhere + QStringLiteral("/LAMP.HTM"), true},
        {"an HTML file in the templates folder", g().apppath + QStringLiteral("/Post/Templates/lamp.html"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileAtomically(c.path, secret);
        set(postrow::TemplateFile, c.path);
        const QString description = composedescription(poster);
        // Compared with c.read rather than just expected to be absent, so the test also fails if a
        // permitted HTML file is left unread.
        EXPECT_EQ(description.contains(QLatin1String("hunter2")), c.read) << description.toStdString();
        // Holds on both paths: the text arrives through the tag when the file is read and as the
        // plain description when it is not.
        EXPECT_TRUE(description.contains(QLatin1String("Old lamp for")));
        QFile::remove(c.path);
    }
    // A folder named as the template is no file to read.
    set(postrow::TemplateFile, elsewhere + QStringLiteral("/folder.htm"));
    // The name passes the extension rule, so this reaches the point where the path turns out to be
    // a folder; the result has to be empty, as for a template that does not exist.
    QDir().mkpath(elsewhere + QStringLiteral("/folder.htm"));
    EXPECT_TRUE(builddescription(poster, QStringLiteral("x")).isEmpty());
    QDir(elsewhere).removeRecursively();
}

// A template saved by an editor as "Unicode" (UTF-16 with its byte-order mark, either byte order)
// expands as the same template saved in UTF-8.
TEST_F(DescriptionTest, ATemplateSavedInUtf16ExpandsLikeAnyOther)
{
    // Has characters beyond ASCII, so a wrong byte order or a wrong code page changes the visible
    // text and not just the tags.
    const QString text = QStringLiteral("<html><BODY>\u00a3 caf\u00e9 <DESCRIPTION> <VENDOR></BODY></html>");
    const QString expected = QStringLiteral("<BODY>\u00a3 caf\u00e9 Old lamp for 7.50. Acme</BODY>");
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "little-endian" : "big-endian");
        // The byte-order mark: FF FE announces the low byte first, FE FF the high byte first.
        QByteArray bytes = little ? QByteArrayLiteral("\xFF\xFE") : QByteArrayLiteral("\xFE\xFF");
        // Splits each 16-bit unit by hand so the result does not depend on the machine's own byte
        // order. The pound sign, U+00A3, is written as A3 00 in the little-endian round and as 00
        // A3 in the other.
        for (const QChar c : text) {
            const char low = static_cast<char>(c.unicode() & 0xFF);
            const char high = static_cast<char>(c.unicode() >> 8);
            bytes.append(little ? low : high);
            bytes.append(little ? high : low);
        }
        writeTemplate(bytes);
        EXPECT_EQ(builddescription(poster, poster.TextMatrix(postrow::Description, kValueCol)), expected);
    }
}

TEST_F(DescriptionTest, WithoutATemplateThePlainDescriptionCarriesPictureAndPolicyParagraphs)
{
    // The image 1 paragraph is left out when PicUrl says "Use Image1 Pix" or holds an address, and
    // stays when PicUrl is empty or a bare file name. The <SHIPPING> tag remains in the expected
    // text because the plain path expands no tags in the description.
    const struct {
        const char* name;
        QString templateRow;
        QString picurl;
        QString expected;
    } cases[] = {
        {"no template row", QString(), QString(), "Old lamp for <SHIPPING>." + kImage1Paragraph + kPlainTail},
        {"a template file that is not there", QStringLiteral("/nowhere/lamp.htm"), QString(),
         "Old lamp for <SHIPPING>." + kImage1Paragraph + kPlainTail},
        {"the main picture is Image 1", QString(), QStringLiteral("Use Image1 Pix"),
         "Old lamp for <SHIPPING>." + kPlainTail},
        {"the main picture is an address", QString(), QStringLiteral("http://pix.example/main.jpg"),
         "Old lamp for <SHIPPING>." + kPlainTail},
        {"the main picture is a file name", QString(), QStringLiteral("main.jpg"),
         "Old lamp for <SHIPPING>." + kImage1Paragraph + kPlainTail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set(postrow::TemplateFile, c.templateRow);
        set(postrow::PicUrl, c.picurl);
        // The argument "x" must not come back: an empty result is how builddescription() reports
        // that there is no template to use. QString compares null and empty as equal, so either
        // satisfies this.
        EXPECT_EQ(builddescription(poster, QStringLiteral("x")), QString());
        EXPECT_EQ(composedescription(poster), c.expected);
    }
    // No pictures at all: the description and the policy paragraph, also when the policy is empty.
    for (int row = postrow::Image1; row <= postrow::Image4; ++row)
        set(row, QString());
    set(67, QString());
    set(postrow::TemplateFile, QString());
    // PicUrl still holds main.jpg from the last case, yet no picture paragraph appears: the
    // paragraphs come from the image rows alone.
    EXPECT_EQ(composedescription(poster),
              QStringLiteral("Old lamp for <SHIPPING>.<p align=\"left\"><font color=\"#FF0000\"><strong></strong></font></p>"));
}

TEST_F(DescriptionTest, ThePromoteTextComesLastOnlyWhileTheOptionIsOnAndWithNothingActiveInIt)
{
    // The word after the closing body tag has to vanish, which shows that the promote text is
    // added after the template was cut to its body and not before.
    writeTemplate("<BODY><DESCRIPTION></BODY>trailer");
    // Set while the option is still off, so the first check proves that having a text in the table
    // is not enough.
    setPromote(QStringLiteral("<p>Listed with <b>Brindlemark</b></p>"));
    EXPECT_EQ(composedescription(poster), QStringLiteral("<BODY>Old lamp for 7.50.</BODY>")) << "option off";

    settings().promotead = true;
    EXPECT_EQ(composedescription(poster),
              QStringLiteral("<BODY>Old lamp for 7.50.</BODY><p>Listed with <b>Brindlemark</b></p>"))
        << "after the template's closing body tag";
    set(postrow::TemplateFile, QString());
    // With the template row empty the plain path is taken, and the promote text then follows the
    // policy paragraph.
    EXPECT_TRUE(composedescription(poster).endsWith(QStringLiteral("</strong></font></p><p>Listed with <b>Brindlemark</b></p>")));

    // In the first cutting case <b> and 495 letters make 498 characters, so the limit of 500 falls
    // after "<a"; that stump is dropped and 498 remain, without the closing </b>. The last case
    // fixes the order: the script is removed first and 500 of the 600 y's are left. Cutting first
    // would leave nothing but script.
    const struct {
        const char* name;
        QString promote;
        QString expected;
    } cases[] = {
        {"scripts in any letter case",
         QStringLiteral("<b>Ad</b><SCRIPT>steal()</SCRIPT><ScRiPt src=\"http://x.example/a.js\"></sCrIpT>"),
         QStringLiteral("<b>Ad</b>")},
        {"event handlers, frames, objects, meta refresh",
         QStringLiteral("<IMG SRC=\"http://x.example/a.gif\" ONERROR=\"steal()\"><IFRAME src=\"http://x.example\"></IFRAME>"
                        "<OBJECT data=\"x.swf\"></OBJECT><EMBED src=\"x.swf\">"
                        "<META HTTP-EQUIV=\"Refresh\" content=\"0;url=http://x.example\">end"),
         QStringLiteral("<IMG SRC=\"http://x.example/a.gif\">end")},
        {"cut at 500 characters, an unfinished tag at the cut dropped",
         QStringLiteral("<b>") + QString(495, u'x') + QStringLiteral("<a href=\"http://x.example/\">more</a></b>"),
         QStringLiteral("<b>") + QString(495, u'x')},
        {"cut at 500 characters after the script is gone",
         QStringLiteral("<script>") + QString(600, u's') + QStringLiteral("</script>") + QString(600, u'y'),
         QString(500, u'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPromote(c.promote);
        EXPECT_EQ(promotetext(), c.expected);
        EXPECT_LE(promotetext().size(), kPromoteLimit);
        // The template row is still empty from above, so the cleaned text is checked at the end of
        // the plain description as well.
        EXPECT_TRUE(composedescription(poster).endsWith(c.expected));
    }
}

TEST_F(DescriptionTest, APromoteTextTheTableLacksLeavesTheDescriptionWhole)
{
    settings().promotead = true;
    // The table is filled but has no promote key, so the lookup itself has to fail rather than
    // find an empty text.
    Grid& vars = ebayvarsgrid();
    vars.setCols(6);
    vars.setRows(2);
    vars.setTextMatrix(1, 0, QStringLiteral("post_part4"));
    // Has to exist, with its answers lined up, before the description is composed, since the
    // messages come up during that call.
    test::ScriptedDialogHost host;
    // The vendor cannot be reached here: the forced download fails before the key is given up.
    host.expectMessage(QStringLiteral("Error Downloading ebayvars3.dat"), test::containing(QStringLiteral("Unable")),
                       MsgResult::Ok);
    host.expectMessage(QStringLiteral("Variable Not Found"), test::containing(QStringLiteral("\"promote\"")), MsgResult::Ok);
    set(postrow::TemplateFile, QString());
    // Ending with the policy paragraph means nothing was added in place of the missing text, and
    // the description is still delivered.
    EXPECT_TRUE(composedescription(poster).endsWith(QStringLiteral("<strong>No returns</strong></font></p>")));
    EXPECT_EQ(host.pending(), 0) << "the seller is told once";
}

// A picture cell's address names the file the picture host was sent under the cell's name: the
// name percent-encoded behind the host's address (which stays as written), a plain name as it is,
// an address the seller wrote untouched. The name tag shows the name itself.
TEST_F(DescriptionTest, APictureIsAddressedByTheNameOfTheFileOnThePictureHost)
{
    // The space in the folder name is deliberate: it must stay a space while one in the file name
    // becomes %20.
    const QString host = QStringLiteral("http://host.example/my pix/");
    set(postrow::ImageHostUrl, host);
    // Left as they are, "#" and "?" would end the path of an address and "%" would start an
    // escape, so they become %23, %3F and %25. Other letters are encoded by their UTF-8 bytes: é
    // becomes %C3%A9. The third value is the name as the page shows it, escaped for HTML and not
    // for an address.
    const struct {
        const char* value;
        QString address;
        const char* name;
    } cases[] = {
        {"a#1.jpg", host + QStringLiteral("a%231.jpg"), "a#1.jpg"},
        {"what?.jpg", host + QStringLiteral("what%3F.jpg"), "what?.jpg"},
        {"100%.jpg", host + QStringLiteral("100%25.jpg"), "100%.jpg"},
        {"say \"hi\".jpg", host + QStringLiteral("say%20%22hi%22.jpg"), "say &quot;hi&quot;.jpg"},
        {"two words.jpg", host + QStringLiteral("two%20words.jpg"), "two words.jpg"},
        {"caf\u00e9 & co.jpg", host + QStringLiteral("caf%C3%A9%20%26%20co.jpg"), "caf\u00e9 &amp; co.jpg"},
        {"bmk_1.jpg", host + QStringLiteral("bmk_1.jpg"), "bmk_1.jpg"},
        {"http://pix.example/my pic.jpg", QStringLiteral("http://pix.example/my pic.jpg"),
         "http://pix.example/my pic.jpg"},
    };
    writeTemplate("<BODY><PIX1>|</PIX1>|<PIXNAME1></BODY>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        set(postrow::Image1, c.value);
        EXPECT_EQ(picturereference(poster, QString::fromUtf8(c.value)), c.address);
        // The template has no <DESCRIPTION> tag, so the empty text passed in does not matter. The
        // &quot; in a name survives although the same entity typed in a template is decoded, so
        // names must go in after that decoding.
        EXPECT_EQ(builddescription(poster, QString()), "<BODY><img src=\"" + c.address + "\"></a>|" + c.address + "|"
                                                           + QString::fromUtf8(c.name) + "</BODY>");
    }
}

// A picture address the seller wrote goes into the page's attributes as it is meant: its "&" and
// quotes escaped for HTML (the browser reads them back), so that it neither ends the attribute nor
// starts a reference of its own; the sell form sends it as written.
TEST_F(DescriptionTest, AnAddressTheSellerWroteIsEscapedForTheAttributeItGoesInto)
{
    const QString written = QStringLiteral("http://pix.example/a.jpg?w=1&h=\"2\"&c='x'");
    const QString escaped = QStringLiteral("http://pix.example/a.jpg?w=1&amp;h=&quot;2&quot;&amp;c=&#39;x&#39;");
    set(postrow::Image1, written);
    // The address comes back unescaped here. Escaping belongs to the step that writes it into
    // HTML; done in this function, it would also alter the address the sell form sends.
    EXPECT_EQ(picturereference(poster, written), written);
    // Uses the address twice, once inside the tag that <PIX1> builds and once in an attribute the
    // template itself opens, as both need the escaping.
    writeTemplate("<BODY><PIX1>|<a href=\"</PIX1>\">x</a></BODY>");
    EXPECT_EQ(builddescription(poster, QString()),
              "<BODY><img src=\"" + escaped + "\"></a>|<a href=\"" + escaped + "\">x</a></BODY>");
    set(postrow::TemplateFile, QString());
    // The picture paragraphs of the plain path build their own attribute and need the same
    // escaping.
    EXPECT_TRUE(composedescription(poster).contains("<img src=\"" + escaped + "\" border=\"4\">"));
}

// The seller's plain texts show in the description as typed, in the page's text and in an
// attribute of either quote; the description and the <MISC> rows are HTML by intent and go in as
// written.
TEST_F(DescriptionTest, PlainTextCodesShowAsTypedAndTheHtmlCodesGoInAsWritten)
{
    // Contains the ampersand, both angle brackets and both kinds of quote, so an escape left out
    // for one of them shows up.
    const QString typed = QStringLiteral("Pots & Pans <Set of 3> \"big\" 'n'");
    const QString shown = QStringLiteral("Pots &amp; Pans &lt;Set of 3&gt; &quot;big&quot; &#39;n&#39;");
    for (const int row : {postrow::Title, postrow::SubTitle, postrow::Vendor, postrow::Catalogue, 77})
        set(row, typed);
    // The policy is the seller's own markup, as in every listing made before.
    set(67, "Returns within <b>14</b> days & no fuss");
    set(postrow::Description, "<b>Bold</b> & <i>more</i> <TITLELINE>");
    set(postrow::Misc1, "<table><tr><td>Red & Blue</td></tr></table>");
    // The two attributes at the end use different quotes; the text holds both kinds, so either
    // attribute would end early if its quote went in raw.
    writeTemplate(
        "<BODY><DESCRIPTION>|<MISC1>|<TITLELINE>|<SUBTITLE>|<VENDOR>|<CAT#>|<CATALOGUE>|<INV_CATEGORY>|<POLICY>"
        "|<img alt='<TITLELINE>' title=\"<SUBTITLE>\"></BODY>");
    // Five rows give six copies because <CAT#> and <CATALOGUE> read the same row. The <TITLELINE>
    // inside the description is expanded as well, with its value escaped, while the markup around
    // it stays.
    EXPECT_EQ(composedescription(poster), "<BODY><b>Bold</b> & <i>more</i> " + shown
                                              + "|<table><tr><td>Red & Blue</td></tr></table>|"
                                              + QStringList(6, shown).join(QLatin1Char('|'))
                                              + "|Returns within <b>14</b> days & no fuss|<img alt='" + shown
                                              + "' title=\"" + shown + "\"></BODY>");

    set(postrow::TemplateFile, QString());
    EXPECT_TRUE(composedescription(poster).endsWith("<strong>Returns within <b>14</b> days & no fuss</strong></font></p>"));
    // Without this file processdescription() hands the text back untouched, and the check below
    // would compare unexpanded tags.
    writeFileAtomically(g().apppath + QStringLiteral("/Post/Config/processdesc.cfg"), QByteArray());
    QString text = QStringLiteral("<TITLELINE>|<MISC1>");
    EXPECT_EQ(processdescription(poster, text), shown + "|<table><tr><td>Red & Blue</td></tr></table>");
}

TEST_F(DescriptionTest, ProcessDescriptionExpandsTheFieldTagsOnlyWhileItsSwitchFileExists)
{
    // The tags before the bar are the ones this function knows. Those after it, including the
    // escaped form that a template does accept, have to pass through unchanged.
    const QString raw = QStringLiteral(
        "<SHIPPING> <SHIPPING2> <INSURANCE> <MISC1> <MISC5> <VENDOR> <CAT#> <CATALOGUE> <INV_CATEGORY> <TITLELINE> "
        "<SUBTITLE> | <DESCRIPTION> <PIX1> </PIX1> <PIXNAME1> <POLICY> &lt;VENDOR&gt;");
    // A copy, because the function rewrites the variable it is given and raw is needed again for
    // each round.
    QString text = raw;
    EXPECT_EQ(processdescription(poster, text), raw) << "no switch file";
    EXPECT_EQ(text, raw);

    const QString expanded = QStringLiteral(
        "7.50 .00 .00 m1 m5 Acme C-12 C-12 Lamps Brass Lamp Works | <DESCRIPTION> <PIX1> </PIX1> <PIXNAME1> <POLICY> "
        "&lt;VENDOR&gt;");
    // Two spellings of one name: the file has to be found whatever its letter case, also where the
    // file system tells them apart.
    for (const char* name : {"processdesc.cfg", "ProcessDesc.CFG"}) {
        SCOPED_TRACE(name);
        const QString path = g().apppath + QStringLiteral("/Post/Config/") + QString::fromLatin1(name);
        writeFileAtomically(path, QByteArray()); // an empty file switches it on: only its existence counts
        text = raw;
        EXPECT_EQ(processdescription(poster, text), expanded);
        EXPECT_EQ(text, expanded) << "the caller's text holds the result";
        // Removed so that the second spelling is tested on its own and not satisfied by the first
        // file.
        QFile::remove(path);
    }
}

} // namespace
