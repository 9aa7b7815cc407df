/*
 * Checks how the line-based settings file config.cfg is read, corrected and saved, along with the
 * table that describes its lines, the change notices, the option menu checks and the move of two
 * passwords into a secret store. Most file tests start from a canonical set of lines that survives
 * a load and save unchanged, alter a few, write them to disk, load, and then compare the settings
 * or the saved bytes. Settings, globals, window state, printer and the installed secret store are
 * shared by the whole process, so the fixture prepares them before its tests. A test that installs
 * another secret store has to put the in-memory one back at its end.
 */
#include "core/configfile.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/resourcetable.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/printer.h"
#include "platform/secrets.h"
#include "support/filesizelimit.h"
#include "support/memorysecretstore.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/valueprinters.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace settings_test_detail {

// SetUp gives the printer this device name. It is what the printer settings are expected to hold
// when no line of the file supplies one.
const QString kTestPrinter = QStringLiteral("Test Printer");

QString configPath()
{
    return bm::configfilepath();
}

// A file that cannot be opened gives an empty array, the same as an empty file, so a test that
// needs to know whether a file exists has to ask QFile::exists.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from the function it stands in, so this helper has to return void, and a
// failed open ends the helper but not the calling test. The file is closed when the helper
// returns, so a load that follows sees all the bytes.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A text that ends in a line end splits into one more part than it has lines, the last part being
// empty. Tests that count lines therefore expect kConfigFileLines + 1.
QStringList fileLines(const QString& path)
{
    return QString::fromUtf8(fileBytes(path)).split(QStringLiteral("\r\n"));
}

// Line n (1-based) of the file as saved.
QString savedLine(int n)
{
    // QStringList::value gives an empty string past the end, so a line that is not in the file
    // looks the same here as an empty one.
    return fileLines(configPath()).value(n - 1);
}

// Empty when the two files are the same; otherwise the first line that differs, readable in a failure.
std::string fileDifference(const QByteArray& got, const QByteArray& wanted)
{
    if (got == wanted)
        return std::string();
    const QStringList a = QString::fromUtf8(got).split(QStringLiteral("\r\n"));
    const QStringList b = QString::fromUtf8(wanted).split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (a.value(i, QStringLiteral("<none>")) != b.value(i, QStringLiteral("<none>")))
            return QStringLiteral("line %1: \"%2\", wanted \"%3\" (%4 lines, wanted %5)")
                .arg(i + 1)
                .arg(a.value(i, QStringLiteral("<none>")), b.value(i, QStringLiteral("<none>")))
                .arg(a.size())
                .arg(b.size())
                .toStdString();
    }
    return "the line ends differ";
}

// The last line gets a line end as well, so the result can be compared byte for byte with a saved
// file.
QByteArray joinLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text.toUtf8();
}

// One value per line, in its written form, chosen so that no read rule or correction changes it and
// so that it differs from what an empty line reads as.
QString canonicalValue(const bm::ConfigLine& line)
{
    static const QHash<int, QString> special = {
        {1, QStringLiteral("1800")},  {2, QStringLiteral("3000")},         {3, QStringLiteral("GRID")},
        {67, QStringLiteral("Mar-05-2024")}, {77, QStringLiteral("€")}, {91, QStringLiteral("100")},
    };
    if (special.contains(line.line))
        return special.value(line.line);
    switch (line.kind) {
    case bm::ConfigKind::Integer:
        return QString::number(100 + line.line);
    case bm::ConfigKind::Long:
        // Values above 100000 do not fit in 16 bits, so a long line read as a short integer would
        // not come back unchanged.
        return QString::number(100000 + line.line);
    case bm::ConfigKind::Single:
        return QString::number(line.line) + QStringLiteral(".25");
    case bm::ConfigKind::Text:
        return QStringLiteral("value ") + QString::number(line.line);
    case bm::ConfigKind::YesNo:
        return line.read.contains(QStringLiteral("empty|True")) || line.read.contains(QStringLiteral("blank|True"))
                   ? QStringLiteral("False")
                   : QStringLiteral("True");
    // A saved file leaves these lines empty, so any other value here would not come back after a
    // save.
    case bm::ConfigKind::Password:
    case bm::ConfigKind::Empty:
        return QString();
    }
    return QString();
}

// Entry n - 1 is line n of the file, since the table is kept in line order. The list is filled up
// with empty lines to the length a saved file has, so that it can be compared with one as a whole.
QStringList canonicalLines()
{
    QStringList lines;
    for (const bm::ConfigLine& line : bm::configlines())
        lines << canonicalValue(line);
    while (lines.size() < bm::kConfigFileLines)
        lines << QString();
    return lines;
}

class ConfigFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bm::g().apppath = bm::test::dataHome() + QStringLiteral("/Brindlemark");
        ASSERT_TRUE(QDir().mkpath(bm::g().apppath + QStringLiteral("/Config")));
        // Set before any load, because a load takes the default printer from the device name and,
        // when there is no file, the label printer too.
        bm::printer().setDeviceName(kTestPrinter);
        bm::MainWindowModel::State window;
        // The first-start values are worked out from these two numbers: a fifth of 12000 is a tree
        // width of 2400, and half of the odd 4001 is 2000.5, which shows that a half goes to the
        // even number, 2000.
        window.innerWidth = bm::Twips(12000);
        window.gridHeight = bm::Twips(4001);
        bm::windowstate().mainwindow.setState(window);
        // The canonical file remembers the password (line 30); one stored keeps that line as it is.
        bm::test::memorySecrets().write(QStringLiteral("ebay-password"), QStringLiteral("kept"));
    }
    // The printer is shared by all tests, so the device name set here, or what a test did with the
    // printer, must not carry over to the next one.
    void TearDown() override { bm::resetPrinter(); }

    // The main window at a place the geometry file keeps, minimised or not.
    static void placeMainWindow(bool minimised)
    {
        bm::MainWindowModel& model = bm::windowstate().mainwindow;
        // Starts from the present state and changes only the place and the minimised flag, so the
        // width and height from SetUp stay in force.
        bm::MainWindowModel::State window = model.state();
        window.placement = {{bm::Twips(600), bm::Twips(600), bm::Twips(9000), bm::Twips(7000)}, true};
        window.minimised = minimised;
        model.setState(window);
    }

    // Loads `lines` as config.cfg into fresh settings, then saves them again.
    void loadAndSave(const QStringList& lines)
    {
        writeBytes(configPath(), joinLines(lines));
        bm::resetSettings();
        // Split position and view mode live in the globals, not in the settings, so both have to
        // be reset for the load to start fresh. The application path is one of the globals as well
        // and is set again before loadconfig, which looks for the file beneath it.
        bm::resetGlobals();
        bm::g().apppath = bm::test::dataHome() + QStringLiteral("/Brindlemark");
        bm::loadconfig();
        // A failed save ends this helper only; the calling test goes on and compares whatever file
        // is on disk.
        ASSERT_TRUE(bm::saveconfig());
    }
};


TEST(ConfigLineTable, NamesTheValueLinesWithTheirKindsAndSettings)
{
    const std::vector<bm::ConfigLine>& lines = bm::configlines();
    ASSERT_EQ(lines.size(), 131u);
    // The seller's paper takes the first of the lines older versions wrote empty: theirs read as none.
    EXPECT_EQ(lines[130].setting, QStringLiteral("printpaper"));
    QSet<int> passthrough;
    QSet<int> empty;
    std::map<int, QString> passwords;
    for (const bm::ConfigLine& line : lines) {
        if (line.isPassthrough())
            passthrough << line.line;
        if (line.kind == bm::ConfigKind::Empty)
            empty << line.line;
        if (line.kind == bm::ConfigKind::Password)
            passwords[line.line] = line.setting;
    }
    // The sets are compared whole, so a line that wrongly joins a group fails as surely as one
    // that is missing. Pass-through lines have no setting of their own: their values are kept by
    // line number in Settings::passthrough and written back from there.
    EXPECT_EQ(passthrough, (QSet<int>{36, 41, 43, 44, 50, 51, 69, 74, 75, 87}));
    EXPECT_EQ(empty, (QSet<int>{54, 56, 57}));
    EXPECT_EQ(passwords, (std::map<int, QString>{{29, QStringLiteral("ebaypassword")}, {85, QStringLiteral("paypalpassword")}}));
    const std::map<int, QString> menuHeld = {
        {53, QStringLiteral("checkupdate")}, {61, QStringLiteral("wallpapercentered")}, {63, QStringLiteral("pmheight")},
        {64, QStringLiteral("pmreceipt")},   {83, QStringLiteral("previewprioritylabel")}, {89, QStringLiteral("tod")},
        {92, QStringLiteral("dazzlepremium")}, {93, QStringLiteral("printups")},
    };
    // Indexing with n - 1 relies on the table being in line order without gaps, which
    // configLineTable enforces by refusing rows that are out of order or missing.
    for (const auto& [n, name] : menuHeld)
        EXPECT_EQ(lines[n - 1].setting, name) << "line " << n;
}

// Starts from the real rows, spoils one cell or removes one row per case, and expects a
// std::runtime_error whose text contains the given part. The refusals give the line or the setting
// at fault, so whoever edits the table can find the mistake.
TEST(ConfigLineTable, RefusesATableWithAnythingItDoesNotKnow)
{
    const std::vector<QStringList> rows =
        bm::readResourceTable(QStringLiteral(":/core/configlines.tsv"), 6, QStringLiteral("settings line table"));
    ASSERT_EQ(rows.size(), 131u);
    // The untouched rows have to be accepted first; otherwise a refusal below could come from
    // something other than the change the case makes.
    EXPECT_EQ(bm::configLineTable(rows).size(), 131u);
    const struct {
        const char* name;
        int line; // 1-based; 0 leaves the row out
        int cell; // 0 line, 1 kind, 2 setting, 3 read, 4 correct, 5 absent
        const char* text;
        const char* refusal;
    } cases[] = {
        {"unknown kind", 12, 1, "float", "line 12: unknown kind \"float\""},
        {"unknown read rule", 13, 3, "trimm", "line 13: unknown read rule \"trimm\""},
        {"unknown correction", 40, 4, "belwo|60|60", "line 40: unknown correct rule \"belwo|60|60\""},
        {"a read rule among the corrections", 40, 4, "trim", "line 40: unknown correct rule \"trim\""},
        {"an argument missing", 40, 4, "below|60", "takes 2 arguments"},
        {"an argument that is no number", 40, 4, "below|sixty|60", "wants a whole number"},
        {"a number correction on an amount", 14, 4, "zero|5", "does not apply to this line"},
        {"a text correction on a number", 12, 4, "shorter|3", "does not apply to this line"},
        {"lower-casing a number", 12, 3, "lower", "does not apply to this line"},
        {"a misspelt setting", 12, 2, "inettimout", "line 12: \"inettimout\" is no setting the program holds"},
        {"a setting outside the file", 12, 2, "defaultprinter", "is no setting the program holds"},
        {"a setting named twice", 12, 2, "treewidth", "\"treewidth\" is named on two lines"},
        {"a setting left out", 12, 2, "passthrough", "no line holds \"inettimeout\""},
        {"a setting of another kind", 28, 1, "integer", "\"ebayuserid\" cannot hold a line of this kind"},
        {"a yes/no default that is no yes or no", 27, 5, "Yes", "does not fit the line"},
        {"an unknown computed default", 1, 5, "=innerwidth/4", "does not fit the line"},
        {"an empty line with a setting", 54, 2, "tod", "an empty line holds no setting"},
        {"out of order", 12, 0, "13", "line 13: out of order"},
        {"a line missing", 131, -1, "", "130 lines instead of 131"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils its own copy, so the changes do not add up from one case to the next.
        std::vector<QStringList> broken = rows;
        if (c.cell < 0)
            broken.erase(broken.begin() + (c.line - 1));
        else
            broken[static_cast<size_t>(c.line - 1)][c.cell] = QString::fromUtf8(c.text);
        try {
            bm::configLineTable(broken);
            // Reached only when no exception was thrown, so a table that is wrongly accepted fails
            // the case instead of passing unnoticed.
            ADD_FAILURE() << "the table was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
    }
}

TEST(SettingsNotifier, TellsWhichSettingChangedThroughItsSetter)
{
    QStringList changed;
    // Serves as the context object of the connection: when it is destroyed at the end of the test,
    // the connection goes with it. The lambda refers to the local list, and because the list is
    // declared first it outlives the receiver.
    QObject receiver;
    QObject::connect(&bm::settingChanges(), &bm::SettingsNotifier::changed, &receiver,
                     [&](const QString& member) { changed << member; });
    // The calls below cover integer, amount, rate, twips, yes/no and text members. Each first
    // value has to differ from what the setting already holds, since setting an equal value is not
    // announced.
    bm::setSetting(&bm::Settings::inettimeout, 30);
    bm::setSetting(&bm::Settings::inettimeout, 30); // the same value again: no change
    bm::setSetting(&bm::Settings::defaultshipping, bm::Cents(350));
    bm::setSetting(&bm::Settings::commissionrate, bm::Rate::fromMillionths(50000));
    bm::setSetting(&bm::Settings::treewidth, bm::Twips(2000));
    bm::setSetting(&bm::Settings::soundenabled, true);
    bm::setSetting(&bm::Settings::ebayuserid, QStringLiteral("seller"));
    // No line of the file holds this setting, yet its change is announced all the same. The
    // notifier's list of members is thus wider than the line table.
    bm::setSetting(&bm::Settings::defaultprinter, QStringLiteral("Office"));
    EXPECT_EQ(changed, (QStringList{"inettimeout", "defaultshipping", "commissionrate", "treewidth", "soundenabled",
                                    "ebayuserid", "defaultprinter"}));
    EXPECT_EQ(bm::settings().inettimeout, 30);
    EXPECT_EQ(bm::settings().defaultshipping, bm::Cents(350));

    // A member nobody registered cannot change unseen.
    EXPECT_THROW(bm::setSetting(&bm::Settings::ebaypasswordline, QStringLiteral("x")), std::logic_error);
    EXPECT_EQ(bm::settings().ebaypasswordline, QString());
    // The refused call must leave no trace: the value stays as it was, and no eighth name has been
    // announced.
    EXPECT_EQ(changed.size(), 7);
}

TEST_F(ConfigFileTest, ReadingTheFileAndResettingAnnounceThatEverySettingMayHaveChanged)
{
    int reloaded = 0;
    int changed = 0;
    QObject receiver;
    QObject::connect(&bm::settingChanges(), &bm::SettingsNotifier::reloaded, &receiver, [&] { ++reloaded; });
    // The signal carries the name of the setting, but Qt lets a lambda take fewer arguments than
    // the signal has, and only the count matters here.
    QObject::connect(&bm::settingChanges(), &bm::SettingsNotifier::changed, &receiver, [&] { ++changed; });
    writeBytes(configPath(), joinLines(canonicalLines()));
    bm::loadconfig();
    EXPECT_EQ(reloaded, 1);
    // A reset replaces the values as a whole just like a load, so it counts as a second reload.
    bm::resetSettings();
    EXPECT_EQ(reloaded, 2);
    EXPECT_EQ(changed, 0) << "a whole reload is one announcement, not one per line";
}

TEST_F(ConfigFileTest, ReadsEveryLineBackAsItWasWritten)
{
    const QStringList canonical = canonicalLines();
    loadAndSave(canonical);
    // Compares whole files, so a change in any line, in the number of lines or in the final line
    // end shows up, even on lines that have no check of their own below.
    EXPECT_EQ(fileDifference(fileBytes(configPath()), joinLines(canonical)), "");

    // The values landed in the settings the table names, in their kinds.
    const bm::Settings& s = bm::settings();
    EXPECT_EQ(s.treewidth, bm::Twips(1800));
    EXPECT_EQ(bm::g().splitposition, bm::Twips(3000));
    EXPECT_EQ(bm::g().viewmode, QStringLiteral("GRID"));
    EXPECT_EQ(s.printvoffset, bm::Twips::fromInches(4) + bm::Twips(360)); // 4.25 inches
    EXPECT_EQ(s.inettimeout, 112);
    EXPECT_EQ(s.defaultinsurance, bm::Cents(1425));
    EXPECT_EQ(s.salestaxrate, bm::Rate::fromMillionths(16250000));
    EXPECT_EQ(s.autorefreshinterval, 100040);
    EXPECT_EQ(s.ebayuserid, QStringLiteral("value 28"));
    EXPECT_EQ(s.ebaypassword, QStringLiteral("kept"));
    EXPECT_EQ(s.rememberpassword, 130);
    EXPECT_TRUE(s.soundenabled);
    EXPECT_FALSE(s.checkupdate);
    EXPECT_EQ(bm::g().configversion, QStringLiteral("value 66"));
    EXPECT_EQ(s.passthrough.at(43), QStringLiteral("value 43"));
    EXPECT_EQ(s.passthrough.at(50), QStringLiteral("50.25"));
    EXPECT_EQ(s.postsite, QStringLiteral("value 130"));
    EXPECT_TRUE(bm::g().configloaded);

    // Reading the saved file again gives the same settings.
    const bm::Settings first = s;
    const bm::Globals firstGlobals = bm::g();
    bm::resetSettings();
    bm::loadconfig();
    EXPECT_TRUE(bm::settings() == first);
    EXPECT_EQ(bm::g().viewmode, firstGlobals.viewmode);
    EXPECT_EQ(bm::g().splitposition, firstGlobals.splitposition);

    // Every chosen value differs from what an empty line gives, so each line above was really read.
    QStringList empties;
    for (int i = 0; i < bm::kConfigFileLines; ++i)
        empties << QString();
    loadAndSave(empties);
    for (const bm::ConfigLine& line : bm::configlines()) {
        // Both kinds are written empty whatever was read, so the canonical file and the file of
        // empty lines agree on them by design.
        if (line.kind == bm::ConfigKind::Empty || line.kind == bm::ConfigKind::Password)
            continue;
        EXPECT_NE(savedLine(line.line), canonical[line.line - 1]) << "line " << line.line;
    }
}

TEST_F(ConfigFileTest, CorrectsLinesAsTheyAreRead)
{
    const struct {
        const char* name;
        std::map<int, QString> lines; // changed from the canonical file
        int checkLine;
        const char* written;
    } cases[] = {
        {"narrow tree widened", {{1, "1000"}}, 1, "2500"},
        {"tree of 1800 stays", {{1, "1800"}}, 1, "1800"},
        // The tree width's bound compares the number as written, before it is rounded to whole twips.
        {"tree of 1499.5 widened", {{1, "1499.5"}}, 1, "2500"},
        {"tree of 1499.9 widened", {{1, "1499.9"}}, 1, "2500"},
        {"tree of 1500 stays", {{1, "1500"}}, 1, "1500"},
        {"tree of 1500.4 stays", {{1, "1500.4"}}, 1, "1500"},
        {"tree of 1.4999E3 widened", {{1, "1.4999E3"}}, 1, "2500"},
        // A whole-number line's bounds compare the value it is rounded to, halves to even.
        {"list page of 500.4 too big", {{91, "500.4"}}, 91, "200"},
        {"list page of 49.5 rounds to 50 and stays", {{91, "49.5"}}, 91, "50"},
        {"list page of 49.6 rounds to 50 and stays", {{91, "49.6"}}, 91, "50"},
        {"list page of 49.4 too small", {{91, "49.4"}}, 91, "200"},
        {"split position raised to 1000", {{2, "900"}}, 2, "1000"},
        {"tall split view lowered", {{2, "6000"}, {3, "SPLIT"}}, 2, "5000"},
        {"tall grid view stays", {{2, "6000"}, {3, "GRID"}}, 2, "6000"},
        {"refresh interval raised to 60", {{40, "30"}}, 40, "60"},
        {"list page too small", {{91, "20"}}, 91, "200"},
        {"list page too big", {{91, "500"}}, 91, "200"},
        {"list page of 100 stays", {{91, "100"}}, 91, "100"},
        {"two-letter currency", {{77, "US"}}, 77, "$"},
        {"empty currency", {{77, ""}}, 77, "$"},
        {"one-letter currency stays", {{77, "£"}}, 77, "£"},
        {"short update date dropped", {{67, "Mar-5-5"}}, 67, ""},
        {"US Mail renamed", {{19, "US Mail"}}, 19, "1st Class Mail"},
        {"Bookrate renamed", {{19, "Bookrate"}}, 19, "Media Mail"},
        {"UPS Ground stays", {{19, "UPS Ground"}}, 19, "UPS Ground"},
        {"empty update check stays checked", {{53, ""}}, 53, "True"},
        {"update check unchecked", {{53, "False"}}, 53, "False"},
        {"empty tip of the day checked", {{89, ""}}, 89, "True"},
        {"blank tip of the day checked", {{89, "   "}}, 89, "True"},
        {"tip of the day unchecked", {{89, "False"}}, 89, "False"},
        {"empty premium service checked", {{92, ""}}, 92, "True"},
        {"empty relist line reads 1", {{117, ""}}, 117, "1"},
        {"empty last feedback reads false", {{103, ""}}, 103, "False"},
        {"report font size 0", {{106, "0"}}, 106, "2"},
        {"fee days 0", {{119, "0"}}, 119, "7"},
        {"empty invoice font", {{52, ""}}, 52, "Times New Roman"},
        {"empty pass-through line 43", {{43, ""}}, 43, "7 Days"},
        {"empty payment link",
         {{84, ""}},
         84,
         "https://www.paypal.com/cgi-bin/webscr?cmd=_xclick&business=[EMAIL]&item_name=[INVOICE]&amount=[AMOUNT]"},
        {"refresh period trimmed", {{13, " 30 "}}, 13, "30"},
        {"blank refresh period", {{13, "  "}}, 13, "14"},
        {"user id lower-cased", {{28, "My Shop"}}, 28, "my shop"},
        {"postal currency trimmed", {{79, " GBP "}}, 79, "GBP"},
        // wrong kinds and ranges
        {"word on a number line reads 0", {{12, "abc"}}, 12, "0"},
        {"word on fee days reads 0, then 7", {{119, "abc"}}, 119, "7"},
        {"number with trailing text", {{12, " 45 sec"}}, 12, "45"},
        {"half rounds to even (down)", {{12, "2.5"}}, 12, "2"},
        {"half rounds to even (up)", {{12, "3.5"}}, 12, "4"},
        // A number too large for its line leaves the value the setting has before the file is read
        // (0), whatever the program would give it without a file; the corrections then run.
        {"16-bit overflow reads 0", {{12, "40000"}}, 12, "0"},
        {"16-bit overflow of a setting that defaults to 1 reads 0", {{124, "99999"}}, 124, "0"},
        {"32-bit overflow reads 0, then 60", {{40, "3000000000"}}, 40, "60"},
        {"overflow on fee days reads 0, then 7", {{119, "70000"}}, 119, "7"},
        {"overflow on the list page reads 0, then 200", {{91, "1e10"}}, 91, "200"},
        {"overflow of the tree width reads 0, then 2500", {{1, "1e300"}}, 1, "2500"},
        {"overflow of the split position reads 0, then 1000", {{2, "99999"}}, 2, "1000"},
        {"overflow on a pass-through line is written back as 0", {{36, "99999"}}, 36, "0"},
        {"overflow on a single pass-through line is written back as 0", {{50, "1e300"}}, 50, "0"},
        {"an amount too long for cents reads 0", {{18, "123456789012345678901"}}, 18, "0.00"},
        // Amounts are single-precision lines: the exponent form is part of the number, and one
        // beyond a single-precision value reads 0 like every other number too large for its line.
        {"an amount with an exponent", {{18, "1.5E+03"}}, 18, "1500.00"},
        {"an amount with a lower-case exponent", {{18, "1.5e2"}}, 18, "150.00"},
        {"a small amount with an exponent", {{14, "1E-05"}}, 14, "0.00"},
        {"the point moved left on the digits", {{14, "12345E-2"}}, 14, "123.45"},
        {"a half cent after the exponent rounds away from zero", {{14, "-0.001005e+1"}}, 14, "-0.01"},
        {"an amount beyond a single", {{18, "1E+39"}}, 18, "0.00"},
        {"a negative amount beyond a single", {{17, "-4e38"}}, 17, "0.00"},
        {"a rate keeps six decimals, the last rounded", {{15, "0.08255555"}}, 15, "0.082556"},
        {"a rate beyond what millionths hold reads 0", {{34, "1e20"}}, 34, "0"},
        {"inches are kept to the twip", {{4, "0.123456"}}, 4, "0.1236"},
        {"a whole-number line with an exponent", {{12, "1.2e2"}}, 12, "120"},
        {"a single pass-through line keeps its digits", {{50, "0.1000"}}, 50, "0.1"},
        {"a single pass-through line beyond single precision reads 0", {{51, "4e38"}}, 51, "0"},
        {"amount rounded to cents", {{14, "1.255"}}, 14, "1.26"},
        {"amount below one", {{17, ".5"}}, 17, "0.50"},
        {"yes/no from a number", {{27, "1"}}, 27, "True"},
        {"yes/no from zero", {{27, "0"}}, 27, "False"},
        {"yes/no from other text", {{27, "yes"}}, 27, "False"},
        {"True-only line ignores a number", {{61, "1"}}, 61, "False"},
        {"True-only pass-through line", {{69, "1"}}, 69, "False"},
        {"empty 0/1 line with a 1 default", {{32, ""}}, 32, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = canonicalLines();
        for (const auto& [n, text] : c.lines)
            lines[n - 1] = text;
        loadAndSave(lines);
        EXPECT_EQ(savedLine(c.checkLine), QString::fromUtf8(c.written));
    }
}

// After a reset no file has supplied the pass-through values, so this checks what is written for
// them when there is nothing to pass through. The bytes come straight from configfilebytes,
// without a file on disk.
TEST_F(ConfigFileTest, ANumberLineThatHoldsNothingYetIsWrittenAsANumber)
{
    bm::resetSettings();
    const QStringList lines = QString::fromUtf8(bm::configfilebytes()).split(QStringLiteral("\r\n"));
    for (const bm::ConfigLine& line : bm::configlines()) {
        if (!line.isPassthrough() || line.kind == bm::ConfigKind::Text || line.kind == bm::ConfigKind::YesNo)
            continue;
        SCOPED_TRACE(line.line);
        bool isNumber = false;
        lines.value(line.line - 1).toDouble(&isNumber);
        EXPECT_TRUE(isNumber) << "written: \"" << lines.value(line.line - 1).toStdString() << "\"";
    }
}

TEST_F(ConfigFileTest, AShortFileReadsItsMissingLinesAsEmptyLines)
{
    QStringList lines = canonicalLines().mid(0, 10);
    loadAndSave(lines);
    const bm::Settings& s = bm::settings();
    EXPECT_EQ(s.labelposition, 109);              // read from the file
    EXPECT_EQ(s.inettimeout, 0);                  // missing: an empty number line
    EXPECT_EQ(s.refreshperiod, QStringLiteral("14"));
    EXPECT_EQ(s.autorefreshinterval, 60);
    EXPECT_EQ(s.passthrough.at(43), QStringLiteral("7 Days"));
    EXPECT_EQ(s.invoicefont, QStringLiteral("Times New Roman"));
    EXPECT_TRUE(s.checkupdate);
    EXPECT_TRUE(s.tod);
    EXPECT_TRUE(s.dazzlepremium);
    EXPECT_EQ(s.sellerlistchunk, 200);
    EXPECT_EQ(s.dontrelistwithoutcredit, 1);
    EXPECT_EQ(s.reportfontsize, 2);
    EXPECT_EQ(s.feesdays, 7);
    EXPECT_EQ(s.currencysymbol, QStringLiteral("$"));
    EXPECT_EQ(s.labelprinter, QStringLiteral("value 6"));
    // The default printer has no line in the file, so it comes from the printer's device name even
    // though the file was read.
    EXPECT_EQ(s.defaultprinter, kTestPrinter);
    EXPECT_EQ(fileLines(configPath()).size(), bm::kConfigFileLines + 1); // the last line end, then nothing
}

TEST_F(ConfigFileTest, WithoutAFileTakesTheFirstStartValues)
{
    // No file has been written at this point, so loadconfig takes its other path: it computes the
    // start values from the window and the printer instead of reading lines.
    bm::loadconfig();
    const bm::Settings& s = bm::settings();
    EXPECT_EQ(s.treewidth, bm::Twips(2400));           // a fifth of 12000 twips
    EXPECT_EQ(bm::g().splitposition, bm::Twips(2000)); // half of 4001, the half to even
    EXPECT_EQ(bm::g().viewmode, QStringLiteral("SPLIT"));
    EXPECT_EQ(s.labelprinter, kTestPrinter);
    EXPECT_EQ(s.defaultprinter, kTestPrinter);
    EXPECT_EQ(s.refreshperiod, QStringLiteral("7"));
    EXPECT_EQ(s.passthrough.at(43), QStringLiteral("7 Days"));
    EXPECT_EQ(s.rememberpassword, 0);
    EXPECT_TRUE(bm::g().configloaded);

    QSet<QString> checked;
    for (const bm::MenuCheck& check : bm::optionmenuchecks(s))
        if (check.checked)
            checked << check.item;
    // The first two items come from the two sort settings, the other three from flags that start
    // as true. The menu test further down switches off these three and picks sort modes without an
    // item, and then nothing is checked.
    EXPECT_EQ(checked, (QSet<QString>{QStringLiteral("asendstatus"), QStringLiteral("statussortdisable"),
                                      QStringLiteral("promotebm"), QStringLiteral("checkupdate"), QStringLiteral("tod")}));

    // A fresh Settings starts at these same values (the window- and printer-given ones aside).
    bm::Settings expected;
    expected.treewidth = bm::Twips(2400);
    expected.labelprinter = kTestPrinter;
    expected.defaultprinter = kTestPrinter;
    expected.passthrough = s.passthrough;
    EXPECT_TRUE(expected == s);

    // Start-up saves at once; the empty currency line of that file then reads as "$".
    ASSERT_TRUE(bm::saveconfig());
    // Without a file the currency symbol starts empty and is saved that way. The correction to "$"
    // belongs to reading a line, so it takes effect only at the next load.
    EXPECT_EQ(savedLine(77), QString());
    bm::resetSettings();
    bm::loadconfig();
    EXPECT_EQ(bm::settings().currencysymbol, QStringLiteral("$"));
}

TEST_F(ConfigFileTest, IgnoresWhatFollowsLine130AndWritesItEmpty)
{
    QStringList lines = canonicalLines();
    // The index counts from 0, so the first line overwritten is the one just after the last line
    // that holds a value. The extra line appended below makes the file longer than a saved one.
    for (int i = bm::kConfigValueLines; i < bm::kConfigFileLines; ++i)
        lines[i] = QStringLiteral("junk");
    lines << QStringLiteral("more junk");
    loadAndSave(lines);
    // The saved file equals the canonical one in full, so the junk is emptied and the surplus line
    // is gone instead of being carried along.
    EXPECT_EQ(fileDifference(fileBytes(configPath()), joinLines(canonicalLines())), "");
}

// The seller's paper is line 131, which older versions wrote empty: their files leave the paper to the
// printer, as a word no paper is named by does; a chosen paper reads back whatever its case and blanks.
TEST_F(ConfigFileTest, TheSellersPaperReadsFromLine131AndAnOlderFileLeavesItToThePrinter)
{
    // Text is measured by its length alone, with each character as wide as the font size, so the
    // result does not depend on the fonts of the machine.
    bm::RecordingPrinterBackend backend([](const bm::PrintFont& font, const QString& text) {
        return bm::TextExtent{bm::Twips(static_cast<int>(text.size()) * font.size.count()), font.size};
    });
    const struct {
        const char* line;
        bm::PaperSize printers;
        bm::PaperSize printed;
    } cases[] = {{"", bm::kA4Paper, bm::kA4Paper},          {"", bm::kLetterPaper, bm::kLetterPaper},
                 {"A4", bm::kLetterPaper, bm::kA4Paper},     {"letter ", bm::kA4Paper, bm::kLetterPaper},
                 {"Legal", bm::kA4Paper, bm::kA4Paper}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("line 131 \"") + c.line + "\"");
        backend.setDefaultPaper(c.printers);
        bm::resetPrinter();
        QStringList lines = canonicalLines();
        lines[130] = QString::fromUtf8(c.line);
        loadAndSave(lines);
        bm::printer().print(QStringLiteral("x"), bm::Printer::LineEnd::Stay);
        ASSERT_TRUE(bm::printer().EndDoc());
        // Stops here if the job carries no paper, because the two checks below read through the
        // optional.
        ASSERT_TRUE(backend.printed().back().paper.has_value());
        EXPECT_EQ(backend.printed().back().paper->width, c.printed.width);
        EXPECT_EQ(backend.printed().back().paper->height, c.printed.height);
    }
}

TEST_F(ConfigFileTest, KeepsATextWithALineBreakOnItsOwnLine)
{
    loadAndSave(canonicalLines());
    // Holds both a CR LF pair and a lone LF. The pair has to become one blank, not two, as the
    // saved text "Thanks! See you soon" shows.
    bm::settings().invoicefooter = QStringLiteral("Thanks!\r\nSee you\nsoon");
    ASSERT_TRUE(bm::saveconfig());
    EXPECT_EQ(savedLine(26), QStringLiteral("Thanks! See you soon"));
    // The next line still holds its canonical value and the file has its usual length, so the
    // footer did not push the lines below it down. Since values are found by line number alone,
    // one extra line would shift all that follow.
    EXPECT_EQ(savedLine(27), QStringLiteral("True"));
    EXPECT_EQ(fileLines(configPath()).size(), bm::kConfigFileLines + 1);
}

// The set of checked items is compared whole, so an item that is checked by mistake fails a case
// as much as one that is missing.
TEST(ConfigMenus, CheckTheItemsTheSettingsChoose)
{
    const auto checkedItems = [](const bm::Settings& s) {
        QSet<QString> checked;
        for (const bm::MenuCheck& check : bm::optionmenuchecks(s))
            if (check.checked)
                checked << check.item;
        return checked;
    };
    const struct {
        const char* name;
        void (*set)(bm::Settings&);
        QSet<QString> expected;
    } cases[] = {
        {"every flag off and unknown sort modes", [](bm::Settings& s) {
             // Three flags start as true and are switched off here, so that only the items a case
             // is about remain. The sort modes 7 and -1 have no menu item, which leaves the set
             // empty.
             s = bm::Settings{};
             s.promotead = s.checkupdate = s.tod = false;
             s.autosortmode = 7;
             s.defaultfoldersort = -1;
         }, {}},
        {"descending end date sorts", [](bm::Settings& s) {
             s = bm::Settings{};
             s.promotead = s.checkupdate = s.tod = false;
             s.autosortmode = 4;
             s.defaultfoldersort = 6;
         }, {QStringLiteral("asortd"), QStringLiteral("enddatesortdescs")}},
        {"flags held as -1 from menus", [](bm::Settings& s) {
             s = bm::Settings{};
             s.promotead = s.checkupdate = s.tod = false;
             s.autosortmode = 2;
             s.defaultfoldersort = 3;
             s.autofeedbackdownload = -1; // only 1 checks it
             s.showinvoicemodal = -1;     // only 1 checks it
             // Here -1 does check the item, unlike the two fields above, so the integer flags
             // cannot all be tested in the same way.
             s.dontrelistwithoutcredit = -1;
             s.soundenabled = s.keepsamefolder = s.rememberlastfeedback = true;
         }, {QStringLiteral("asbid"), QStringLiteral("statdateascs"), QStringLiteral("dontrelist"),
             QStringLiteral("enablesound"), QStringLiteral("keepsame"), QStringLiteral("rememberlastfb")}},
        {"one values from dialogs", [](bm::Settings& s) {
             s = bm::Settings{};
             s.promotead = s.checkupdate = s.tod = false;
             s.autosortmode = 1;
             s.defaultfoldersort = 1;
             s.autofeedbackdownload = 1;
             s.showinvoicemodal = 1;
             s.printups = s.dazzlepremium = true;
         }, {QStringLiteral("asorta"), QStringLiteral("invascs"), QStringLiteral("autodownloadfeedback"),
             QStringLiteral("showinvmodal"), QStringLiteral("printups"), QStringLiteral("dazzlepremium")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bm::Settings s;
        c.set(s);
        EXPECT_EQ(checkedItems(s), c.expected);
    }
}

TEST_F(ConfigFileTest, PasswordsGoToTheSecretStoreAndNeverIntoTheFile)
{
    // The passwords are assigned to the settings directly, so nothing reaches the store until
    // saveconfig runs.
    bm::settings().ebaypassword = QStringLiteral("s3cret-Pw");
    bm::settings().rememberpassword = 1;
    bm::settings().paypalpassword = QStringLiteral("Pay-Pw9");
    ASSERT_TRUE(bm::saveconfig());

    const QByteArray bytes = fileBytes(configPath());
    EXPECT_EQ(savedLine(29), QString());
    EXPECT_EQ(savedLine(85), QString());
    for (const QString& secret : {QStringLiteral("s3cret-Pw"), QStringLiteral("Pay-Pw9")}) {
        EXPECT_FALSE(bytes.contains(secret.toUtf8()));
        // Older files held passwords in scrambled form, so the file is searched for that form as
        // well as for the plain text.
        EXPECT_FALSE(bytes.contains(bm::scramble(secret).toUtf8()));
    }
    EXPECT_EQ(bm::test::memorySecrets().values().value(QStringLiteral("ebay-password")), QStringLiteral("s3cret-Pw"));
    EXPECT_EQ(bm::test::memorySecrets().values().value(QStringLiteral("paypal-password")), QStringLiteral("Pay-Pw9"));
}

TEST_F(ConfigFileTest, AnEmptiedPasswordLeavesTheSecretStoreAndDoesNotComeBack)
{
    bm::settings().ebaypassword = QStringLiteral("s3cret-Pw");
    bm::settings().rememberpassword = 1;
    bm::settings().paypalpassword = QStringLiteral("Pay-Pw9");
    ASSERT_TRUE(bm::saveconfig());

    // Only one of the two is cleared, which shows that the save removes that entry and leaves the
    // other alone.
    bm::settings().paypalpassword.clear();
    ASSERT_TRUE(bm::saveconfig());
    EXPECT_FALSE(bm::test::memorySecrets().values().contains(QStringLiteral("paypal-password")));
    EXPECT_TRUE(bm::test::memorySecrets().values().contains(QStringLiteral("ebay-password")));

    // A fresh load reads both the file and the store, so the cleared password would reappear here
    // if either still held it.
    bm::resetSettings();
    bm::loadconfig();
    EXPECT_EQ(bm::settings().paypalpassword, QString());
    EXPECT_EQ(bm::settings().ebaypassword, QStringLiteral("s3cret-Pw"));
}

TEST_F(ConfigFileTest, MovesAScrambledPasswordOfAnOlderFileToTheSecretStore)
{
    const struct { const char* name; const char* remember; const char* filledIn; } cases[] = {
        {"remembered", "1", "hunter2"},
        {"not remembered", "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp has put a password in the store, and the case before leaves its own there. Both
        // have to go, so that what is found below can only have come from the file.
        bm::test::memorySecrets().clear();
        QStringList lines = canonicalLines();
        lines[28] = bm::scramble(QStringLiteral("hunter2"));
        lines[29] = QString::fromUtf8(c.remember);
        lines[84] = bm::scramble(QStringLiteral("pp-word"));
        writeBytes(configPath(), joinLines(lines));
        bm::resetSettings();
        bm::loadconfig();

        EXPECT_EQ(bm::test::memorySecrets().values().value(QStringLiteral("ebay-password")), QStringLiteral("hunter2"));
        EXPECT_EQ(bm::test::memorySecrets().values().value(QStringLiteral("paypal-password")), QStringLiteral("pp-word"));
        EXPECT_EQ(bm::settings().ebaypassword, QString::fromUtf8(c.filledIn));
        EXPECT_EQ(bm::settings().paypalpassword, QStringLiteral("pp-word"));
        // The file was rewritten at once without them; every other line is as it was.
        QStringList expected = lines;
        expected[28] = QString();
        expected[84] = QString();
        expected[29] = QString::fromUtf8(c.remember);
        EXPECT_EQ(fileDifference(fileBytes(configPath()), joinLines(expected)), "");
    }
}

TEST_F(ConfigFileTest, RememberPasswordDecidesWhetherThePasswordIsFilledInAtStartUp)
{
    const struct { const char* name; const char* remember; bool stored; const char* filledIn; int rememberAfter; } cases[] = {
        {"remembered and stored", "1", true, "pw-1", 1},
        {"not remembered", "0", true, "", 0},
        {"remembered but nothing stored", "1", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bm::test::memorySecrets().clear();
        if (c.stored)
            bm::test::memorySecrets().write(QStringLiteral("ebay-password"), QStringLiteral("pw-1"));
        bm::test::memorySecrets().write(QStringLiteral("paypal-password"), QStringLiteral("pp-1"));
        QStringList lines = canonicalLines();
        lines[29] = QString::fromUtf8(c.remember);
        writeBytes(configPath(), joinLines(lines));
        bm::resetSettings();
        bm::loadconfig();
        EXPECT_EQ(bm::settings().ebaypassword, QString::fromUtf8(c.filledIn));
        EXPECT_EQ(bm::settings().rememberpassword, c.rememberAfter);
        EXPECT_EQ(bm::settings().paypalpassword, QStringLiteral("pp-1"));
        // Loading only reads here: an entry that is not filled in stays in the store, and none is
        // made where there was none.
        EXPECT_EQ(bm::test::memorySecrets().values().contains(QStringLiteral("ebay-password")), c.stored);
    }
}

TEST_F(ConfigFileTest, AFailedSaveKeepsThePreviousFileAndSaysSo)
{
    // The window needs a place that the geometry file keeps. Without one, the missing Screen.cfg
    // after the failed save would prove nothing.
    placeMainWindow(false);
    const QString screenCfg = bm::g().apppath + QStringLiteral("/Config/Screen.cfg");
    const QByteArray before = joinLines(canonicalLines());
    writeBytes(configPath(), before);
    bm::loadconfig();
    bm::settings().sellerphone = QStringLiteral("555-0100");

    // Starts as true, so the check below passes only if saveconfig really returned false.
    bool saved = true;
    {
        bm::test::ScriptedDialogHost host;
        host.expectMessage("Error Saving Config File", bm::test::containing(QStringLiteral("Error #75 | ")),
                           bm::MsgResult::Ok);
        // The limit holds until the end of this block, and it is lifted before the dialog host
        // goes. The checks and the second save then run without it.
        bm::test::FileSizeLimit limit(64);
        saved = bm::saveconfig();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(fileDifference(fileBytes(configPath()), before), "");
    EXPECT_FALSE(QFile::exists(screenCfg));
    // Lists the whole directory, so a leftover under any name shows up, not only one that the test
    // knows of.
    EXPECT_EQ(QDir(bm::g().apppath + QStringLiteral("/Config")).entryList(QDir::Files).join(QLatin1Char(',')).toStdString(),
              "config.cfg"); // no temporary file left behind

    // Without the limit the same save goes through, Screen.cfg after it.
    EXPECT_TRUE(bm::saveconfig());
    EXPECT_EQ(savedLine(24), QStringLiteral("555-0100"));
    EXPECT_TRUE(QFile::exists(screenCfg));
}

TEST_F(ConfigFileTest, WritesNothingWhileTheMainWindowIsMinimised)
{
    placeMainWindow(true);
    // Returning false without a dialog sets this apart from a failed save. The directory made by
    // SetUp stays empty, so neither config.cfg nor Screen.cfg has been written.
    EXPECT_FALSE(bm::saveconfig());
    EXPECT_TRUE(QDir(bm::g().apppath + QStringLiteral("/Config")).isEmpty());
}

TEST_F(ConfigFileTest, RewritesAReadOnlyFile)
{
    writeBytes(configPath(), joinLines(canonicalLines()));
    // Without the owner's write permission, an ordinary user cannot open the file for writing, so
    // a save that simply wrote into it in place would fail.
    ASSERT_TRUE(QFile::setPermissions(configPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    bm::loadconfig();
    bm::settings().sellerphone = QStringLiteral("555-0199");
    EXPECT_TRUE(bm::saveconfig());
    EXPECT_EQ(savedLine(24), QStringLiteral("555-0199"));
}

// A desktop secret service that can be made to stop answering, as when the seller dismisses its
// unlock prompt or no service runs, and to refuse writes. Its entries outlive the store that uses it.
struct KeychainState {
    // The outcome for reading also governs removing: while it is not Ok, StateKeychain::remove
    // returns it without touching the values.
    bm::KeychainBackend::Outcome reads = bm::KeychainBackend::Outcome::Ok;
    bm::KeychainBackend::Outcome writes = bm::KeychainBackend::Outcome::Ok;
    bm::KeychainBackend::Outcome removes = bm::KeychainBackend::Outcome::Ok;
    QHash<QString, QString> values;
};

// Answers from a KeychainState that it refers to but does not own, so the state has to outlive the
// store that holds this backend. A test can change the outcomes while the store is in use and can
// put a second store over the same entries.
class StateKeychain final : public bm::KeychainBackend
{
public:
    explicit StateKeychain(KeychainState& state) : m_state(state) {}

    // The value is filled in only when the outcome is Ok. An entry that is absent gives NotFound,
    // which is an answer, unlike Failed or Unavailable set by a test.
    Outcome read(const QString& name, QString* value) override
    {
        if (m_state.reads != Outcome::Ok)
            return m_state.reads;
        if (!m_state.values.contains(name))
            return Outcome::NotFound;
        *value = m_state.values.value(name);
        return Outcome::Ok;
    }
    // A refused write leaves the earlier entry as it was; an accepted one replaces it.
    Outcome write(const QString& name, const QString& value) override
    {
        if (m_state.writes == Outcome::Ok)
            m_state.values.insert(name, value);
        return m_state.writes;
    }
    // Looks at the read outcome first, so a store that does not answer cannot remove anything
    // either. After that a refusal can be set for removing alone, and removing an absent entry
    // gives NotFound.
    Outcome remove(const QString& name) override
    {
        if (m_state.reads != Outcome::Ok)
            return m_state.reads;
        if (m_state.removes != Outcome::Ok)
            return m_state.removes;
        return m_state.values.remove(name) ? Outcome::Ok : Outcome::NotFound;
    }

private:
    KeychainState& m_state;
};

// The desktop's store over `state` for the rest of the test.
std::unique_ptr<bm::DesktopSecretStore> installDesktopStore(KeychainState& state)
{
    auto store = std::make_unique<bm::DesktopSecretStore>(std::make_unique<StateKeychain>(state));
    // Only a plain pointer is installed while the caller owns the store, so the caller has to
    // install another store or nullptr before the returned pointer goes out of scope. Moving the
    // unique_ptr out does not move the store itself, so the installed pointer stays valid.
    bm::installSecretStore(store.get());
    return store;
}

TEST_F(ConfigFileTest, PasswordsTheStoreDidNotGiveStayInItAndRememberPasswordStaysOn)
{
    using Outcome = bm::KeychainBackend::Outcome;
    const struct { const char* name; Outcome atStartUp; } cases[] = {
        {"the seller dismissed the unlock prompt", Outcome::Failed},
        {"no secret service answers", Outcome::Unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the stores that refer to it, so it is destroyed after them.
        KeychainState keychain;
        keychain.values = {{QStringLiteral("ebay-password"), QStringLiteral("eb-pw")},
                           {QStringLiteral("paypal-password"), QStringLiteral("pp-pw")}};
        const auto store = installDesktopStore(keychain);
        QStringList lines = canonicalLines();
        lines[29] = QStringLiteral("1");
        writeBytes(configPath(), joinLines(lines));
        // The store stops answering only now, between its installation and the load, so the
        // entries exist but the load cannot get at them.
        keychain.reads = c.atStartUp;
        bm::resetSettings();
        bm::loadconfig();
        EXPECT_EQ(bm::settings().ebaypassword, QString());
        EXPECT_EQ(bm::settings().paypalpassword, QString());
        EXPECT_EQ(bm::settings().rememberpassword, 1);

        // By the time the program closes the store answers again; the closing save leaves it alone.
        keychain.reads = Outcome::Ok;
        // Both passwords are empty in the settings at this point, just as if the seller had
        // cleared them. The save has to tell the two apart, or it would remove entries that it
        // merely failed to read.
        ASSERT_TRUE(bm::saveconfig());
        EXPECT_EQ(keychain.values.value(QStringLiteral("ebay-password")), QStringLiteral("eb-pw"));
        EXPECT_EQ(keychain.values.value(QStringLiteral("paypal-password")), QStringLiteral("pp-pw"));
        EXPECT_EQ(savedLine(30), QStringLiteral("1"));

        // The next start finds both.
        bm::installSecretStore(nullptr);
        // A new store over the same entries stands for the next start of the program: whatever the
        // first store object kept in memory cannot help here.
        const auto next = installDesktopStore(keychain);
        bm::resetSettings();
        bm::loadconfig();
        EXPECT_EQ(bm::settings().ebaypassword, QStringLiteral("eb-pw"));
        EXPECT_EQ(bm::settings().paypalpassword, QStringLiteral("pp-pw"));
        // Nothing may point to the stores of this case when they are destroyed at the end of the
        // loop body.
        bm::installSecretStore(nullptr);
    }
    bm::installSecretStore(&bm::test::memorySecrets());
}

TEST_F(ConfigFileTest, OnlyAPasswordTheSellerClearedLeavesTheStore)
{
    // In `typed`, nullptr means the seller does not touch the password, an empty text means the
    // one filled in is cleared, and any other text is typed and saved before it is cleared.
    const struct { const char* name; bool remembered; const char* typed; bool leaves; } cases[] = {
        {"not remembered, so never filled in", false, nullptr, false},
        {"remembered, then cleared", true, "", true},
        {"not remembered, typed this session, then cleared", false, "new-pw", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, since a case whose password leaves the store takes this
        // entry with it.
        bm::test::memorySecrets().write(QStringLiteral("ebay-password"), QStringLiteral("kept"));
        QStringList lines = canonicalLines();
        lines[29] = c.remembered ? QStringLiteral("1") : QStringLiteral("0");
        writeBytes(configPath(), joinLines(lines));
        bm::resetSettings();
        bm::loadconfig();
        if (c.typed && *c.typed) {
            bm::settings().ebaypassword = QString::fromUtf8(c.typed);
            ASSERT_TRUE(bm::saveconfig());
        }
        if (c.typed)
            bm::settings().ebaypassword.clear();
        ASSERT_TRUE(bm::saveconfig());
        EXPECT_EQ(bm::test::memorySecrets().values().contains(QStringLiteral("ebay-password")), !c.leaves);
    }
}

TEST_F(ConfigFileTest, AnOlderPasswordTheStoreRefusesStaysInTheFileAndTheSellerIsTold)
{
    using Outcome = bm::KeychainBackend::Outcome;
    const struct { const char* name; Outcome reads; Outcome writes; } cases[] = {
        {"the store refuses the write", Outcome::Ok, Outcome::Failed},
        {"the store does not answer", Outcome::Failed, Outcome::Failed},
        {"no secret service at all", Outcome::Unavailable, Outcome::Unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeychainState keychain;
        keychain.reads = c.reads;
        keychain.writes = c.writes;
        const auto store = installDesktopStore(keychain);
        QStringList lines = canonicalLines();
        lines[28] = bm::scramble(QStringLiteral("hunter2"));
        lines[29] = QStringLiteral("1");
        lines[84] = bm::scramble(QStringLiteral("pp-word"));
        writeBytes(configPath(), joinLines(lines));
        bm::resetSettings();
        {
            bm::test::ScriptedDialogHost dialogs;   // the start shows what the load answers
            // The load returns what went wrong, and one message covers both passwords, so the
            // seller is not told twice.
            const std::vector<bm::Failure> told = bm::loadconfig();
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].title, QStringLiteral("Password Storage"));
            EXPECT_TRUE(told[0].text.contains(QStringLiteral("The eBay and PayPal passwords saved by an earlier version")))
                << told[0].text.toStdString();
        }
        // Usable this session, and on disk exactly as before: not rewritten, not lost.
        EXPECT_EQ(bm::settings().ebaypassword, QStringLiteral("hunter2"));
        EXPECT_EQ(bm::settings().paypalpassword, QStringLiteral("pp-word"));
        // Compared before any save, so this shows that the load itself did not rewrite the file,
        // as it does once a store has taken the passwords.
        EXPECT_EQ(fileDifference(fileBytes(configPath()), joinLines(lines)), "");
        ASSERT_TRUE(bm::saveconfig());
        // A save rebuilds the whole file, so it has to put the old scrambled text back on both
        // lines. If they were emptied now, the passwords would exist nowhere once the program
        // ends.
        EXPECT_EQ(savedLine(29), lines[28]);
        EXPECT_EQ(savedLine(85), lines[84]);
        EXPECT_TRUE(keychain.values.isEmpty());

        // Once a store takes them, a save moves them and empties the lines.
        bm::installSecretStore(nullptr);
        keychain.reads = Outcome::Ok;
        keychain.writes = Outcome::Ok;
        const auto working = installDesktopStore(keychain);
        // There is no reload in between: the passwords are still held from the first load, and an
        // ordinary save tries again to move them.
        ASSERT_TRUE(bm::saveconfig());
        EXPECT_EQ(keychain.values.value(QStringLiteral("ebay-password")), QStringLiteral("hunter2"));
        EXPECT_EQ(keychain.values.value(QStringLiteral("paypal-password")), QStringLiteral("pp-word"));
        EXPECT_EQ(savedLine(29), QString());
        EXPECT_EQ(savedLine(85), QString());
        bm::installSecretStore(nullptr);
    }
    bm::installSecretStore(&bm::test::memorySecrets());
}

TEST_F(ConfigFileTest, APasswordChangeTheStoreDoesNotTakeIsToldOnceNotDroppedQuietly)
{
    using Outcome = bm::KeychainBackend::Outcome;
    const struct {
        const char* name;
        const char* typed;
        Outcome writesAtClose;
        Outcome removesAtClose;
        const char* told;
    } cases[] = {
        {"a new password the store refuses to take", "new-pw", Outcome::Failed, Outcome::Ok,
         "The eBay password could not be saved in the desktop's secret store"},
        {"a cleared password the store refuses to remove", "", Outcome::Ok, Outcome::Failed,
         "The eBay password could not be removed from the desktop's secret store"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeychainState keychain;
        keychain.values = {{QStringLiteral("ebay-password"), QStringLiteral("old-pw")}};
        const auto store = installDesktopStore(keychain);
        QStringList lines = canonicalLines();
        lines[29] = QStringLiteral("1");
        writeBytes(configPath(), joinLines(lines));
        bm::resetSettings();
        bm::loadconfig();
        // The stored password has to be filled in first; only then does the change below count as
        // one the seller made, in particular when it is cleared.
        ASSERT_EQ(bm::settings().ebaypassword, QStringLiteral("old-pw"));

        bm::settings().ebaypassword = QString::fromUtf8(c.typed);
        // The store turns unwilling only after the load, so the start goes well and the refusal
        // first meets the save.
        keychain.writes = c.writesAtClose;
        keychain.removes = c.removesAtClose;
        {
            bm::test::ScriptedDialogHost dialogs;
            dialogs.expectMessage("Password Storage", bm::test::containing(c.told), bm::MsgResult::Ok);
            EXPECT_TRUE(bm::saveconfig());   // config.cfg itself was written
        }
        // Both refusals leave the old entry in place: the new password did not replace it, and the
        // cleared one was not removed.
        EXPECT_EQ(keychain.values.value(QStringLiteral("ebay-password")), QStringLiteral("old-pw"));
        // Told once: the saves that follow (every change of a setting saves) do not tell again.
        EXPECT_TRUE(bm::saveconfig());
        bm::installSecretStore(nullptr);
    }
    bm::installSecretStore(&bm::test::memorySecrets());
}

TEST_F(ConfigFileTest, AFileOfAnOlderVersionIsReadAsWindowsTextWhenItIsNotUtf8)
{
    const struct { const char* name; QByteArray footer; QString read; } cases[] = {
        {"Windows-1252 bytes", QByteArray("Merci \x93\xe9t\xe9\x94 \x80 5 \xa3 \x85"),
         QStringLiteral("Merci \u201C\u00E9t\u00E9\u201D \u20AC 5 \u00A3 \u2026")},
        {"UTF-8 stays UTF-8", QByteArray("Merci \xe2\x80\x9c\xc3\xa9t\xc3\xa9\xe2\x80\x9d"),
         QStringLiteral("Merci \u201C\u00E9t\u00E9\u201D")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines = canonicalLines();
        // A plain ASCII marker stands in for the footer because joinLines encodes its text as
        // UTF-8. The raw bytes are put in afterwards, so they reach the file as they are.
        lines[25] = QStringLiteral("@FOOTER@");
        // The canonical value of this line is the euro sign, which takes several bytes in UTF-8
        // and would mix the two encodings in one file. The dollar sign is the same byte in both.
        lines[76] = QStringLiteral("$");   // a file is one or the other throughout
        QByteArray bytes = joinLines(lines);
        bytes.replace("@FOOTER@", c.footer);
        writeBytes(configPath(), bytes);
        bm::resetSettings();
        bm::loadconfig();
        EXPECT_EQ(bm::settings().invoicefooter, c.read);
        EXPECT_EQ(bm::settings().sellerphone, lines[23]);   // the other lines read as before
        ASSERT_TRUE(bm::saveconfig());
        // savedLine decodes the file as UTF-8, so a footer written back in its old bytes would not
        // match.
        EXPECT_EQ(savedLine(26), c.read);   // written back as UTF-8
    }
}

TEST_F(ConfigFileTest, AFileOfBothEncodingsKeepsEveryLinesCharacters)
{
    // This version wrote the seller's e-mail line in UTF-8; an earlier version then saved the file,
    // keeping that line's bytes and writing the footer it changed as Windows text.
    QStringList lines = canonicalLines();
    lines[24] = QStringLiteral("@EMAIL@");
    lines[25] = QStringLiteral("@FOOTER@");
    QByteArray bytes = joinLines(lines);
    // The two bytes C3 BC are one letter in UTF-8 but would read as two characters in
    // Windows-1252. The footer's byte 93 cannot begin a UTF-8 character. No single choice for the
    // whole file gets both lines right, so the encoding has to be settled line by line.
    bytes.replace("@EMAIL@", QByteArray("j\xc3\xbcrgen@caf\xc3\xa9.example"));
    bytes.replace("@FOOTER@", QByteArray("Merci \x93\xe9t\xe9\x94 \x80"));
    writeBytes(configPath(), bytes);
    bm::resetSettings();
    bm::loadconfig();
    EXPECT_EQ(bm::settings().selleremail, QStringLiteral("j\u00FCrgen@caf\u00E9.example"));
    EXPECT_EQ(bm::settings().invoicefooter, QStringLiteral("Merci \u201C\u00E9t\u00E9\u201D \u20AC"));
    ASSERT_TRUE(bm::saveconfig());
    // After the save both lines are in UTF-8, so the file no longer mixes encodings.
    EXPECT_EQ(savedLine(25), QStringLiteral("j\u00FCrgen@caf\u00E9.example"));
    EXPECT_EQ(savedLine(26), QStringLiteral("Merci \u201C\u00E9t\u00E9\u201D \u20AC"));
}

} // namespace settings_test_detail
