#include "core/helpers.h"

#include "core/globals.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/unreadablefile.h"
#include "support/valueprinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// The lambda is called on the spot, so the reset hook is registered while the program's globals
// are set up. The bool only gives that call something to initialise.
const bool helpersTestHooksRegistered = [] {
    bm::test::addResetHook([] {
        bm::setSiteAddressesForTests(QString(), QString());
        bm::setSoundPlayerForTests({});
    });
    return true;
}();

// Sets the default locale for the life of the object and puts the previous one back.
class HelpersLocaleScope
{
public:
    // A default-constructed QLocale is a copy of the current default. The member is initialised
    // before the body runs, so the old locale is saved before the new one takes over.
    explicit HelpersLocaleScope(const QLocale& locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~HelpersLocaleScope() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

// Noon is the default because it is far from midnight: a zone up to eleven hours away still has
// the same date.
QDateTime helpersUtc(int y, int mo, int d, int h = 12, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

} // namespace

TEST(Formatmoney, WritesCentsWithTwoDecimalsAndNoLeadingZero)
{
    // Amounts are whole cents, so even the ends of the 64-bit range keep their last digit. The
    // most negative value needs care in the code under test, because its positive counterpart does
    // not fit into 64 bits. A zero before the point is not written: 50 cents are ".50" and -1 cent
    // is "-.01".
    const struct { const char* name; std::int64_t cents; const char* expected; } cases[] = {
        {"zero", 0, ".00"},
        {"half", 50, ".50"},
        {"five", 500, "5.00"},
        {"thousands get no separator", 123457, "1234.57"},
        {"negative", -300, "-3.00"},
        {"negative below one", -50, "-.50"},
        {"one cent below zero", -1, "-.01"},
        {"more than seven integer digits", 123456789012, "1234567890.12"},
        {"largest", std::numeric_limits<std::int64_t>::max(), "92233720368547758.07"},
        {"most negative", std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bm::formatmoney(bm::Cents(c.cents)), QString::fromLatin1(c.expected));
    }
}

TEST(Formatmoney, ReadsTextExactlyAndRoundsHalvesAwayFromZero)
{
    // The whole text has to be a number, apart from outer blanks, a dollar sign and commas between
    // groups of three; otherwise the result is ".00", as for "12abc". Rounding works on the
    // decimal digits, not on a double: in "1.005" the third decimal is a 5 and lifts the cents
    // from 00 to 01. The sign plays no part in it, so -1234.565 moves away from zero to -1234.57.
    const struct { const char* name; const char* text; const char* expected; } cases[] = {
        {"empty", "", ".00"},
        {"not a number", "abc", ".00"},
        {"number followed by letters", "12abc", ".00"},
        {"two points", "1.2.3", ".00"},
        {"sign only", "-", ".00"},
        {"zero", "0", ".00"},
        {"below one", "0.5", ".50"},
        {"point first", ".5", ".50"},
        {"three decimals", "1234.567", "1234.57"},
        {"half cent up", "1234.565", "1234.57"},
        {"half cent away from zero when negative", "-1234.565", "-1234.57"},
        // Both have no exact binary form and round down in floating point.
        {"1.005 is a half", "1.005", "1.01"},
        {"2.675 is a half", "2.675", "2.68"},
        {"just under half a cent", "0.0049999", ".00"},
        {"negative whole", "-3", "-3.00"},
        {"blanks around", " 12.5 ", "12.50"},
        {"dollar sign and thousands comma", "$1,234.50", "1234.50"},
        {"negative dollar amount", "-$5", "-5.00"},
        {"more than seven integer digits", "12345678901.5", "12345678901.50"},
        // every digit is kept, however long
        {"more than sixteen integer digits", "123456789012345678", "123456789012345678.00"},
        {"beyond 64-bit cents", "98765432109876543210.125", "98765432109876543210.13"},
        {"leading zeros", "00000000000000001.50", "1.50"},
        {"a carry through every digit", "99999999999999999999.995", "100000000000000000000.00"},
        {"many decimals rounded on the digits", "2.00500000000000000000001", "2.01"},
        // signs and thousands commas
        {"a sign after a sign", "+-3", ".00"},
        {"thousands in groups of three", "1,250.50", "1250.50"},
        {"a comma that is no thousands separator", "94,50", ".00"},
        {"a group of two after the comma", "1,25", ".00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bm::formatmoney(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected));
    }
}

TEST(Formatmoney, KeepsThePointUnderAGermanLocale)
{
    // German writes a decimal comma. Both overloads are tried, since text and cents could each
    // pick up the locale on their own way.
    HelpersLocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(bm::formatmoney(QStringLiteral("1234.5")), QStringLiteral("1234.50"));
    EXPECT_EQ(bm::formatmoney(bm::Cents(123450)), QStringLiteral("1234.50"));
}

TEST(CellCents, TakesTheNumberAtTheStartOfACell)
{
    // Unlike formatmoney, a cell may have more text after its number, and reading stops at the
    // first character that does not fit. "94,50 EUR" stops at the comma, because only two digits
    // follow it, and gives 94 whole units or 9400 cents. "-0.125" is 12.5 cents below zero and
    // rounds to -13. An amount too large for 64 bits stops at the end of the range instead of
    // wrapping round.
    const struct { const char* name; const char* text; std::int64_t cents; } cases[] = {
        {"amount with a currency after it", "12.50 USD", 1250},
        {"dollar and comma", " $1,000", 100000},
        {"letters only", "abc", 0},
        {"empty", "", 0},
        {"rounded half away from zero", "-0.125", -13},
        {"a sign after a sign ends the number", "+-3", 0},
        {"thousands in groups of three", "1,250.50 each", 125050},
        {"a decimal comma ends the number", "94,50 EUR", 9400},
        {"leading zeros", "00000000000000001.50", 150},
        {"too long for 64-bit cents counts as the largest amount", "123456789012345678901",
         std::numeric_limits<std::int64_t>::max()},
        {"and negative as the smallest", "-123456789012345678901", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bm::Cents::ofCell(QString::fromLatin1(c.text)), bm::Cents(c.cents));
    }
}

TEST(CellValues, CodesAreWholeNumbersAndMoneyKeepsItsDigits)
{
    // A cell without a number counts as 0, but one with a real fraction has no whole value at all.
    // So 2.999 is not taken for code 3, although its money text rounds to "3.00", while "3.00"
    // itself is 3. The money text is made from the digits and is not bound to the 64-bit range, as
    // the last case shows.
    const struct { const char* text; std::optional<std::int64_t> whole; const char* money; } cases[] = {
        {"0", 0, ".00"},
        {"3", 3, "3.00"},
        {"3.00", 3, "3.00"},
        {"3 sold", 3, "3.00"},
        {"", 0, ".00"},
        {"none", 0, ".00"},
        {"0.001", std::nullopt, ".00"},
        {"2.999", std::nullopt, "3.00"},
        {"-1", -1, "-1.00"},
        {"123456789012345678901.5 USD", std::nullopt, "123456789012345678901.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bm::cellExactWhole(QString::fromLatin1(c.text)), c.whole);
        EXPECT_EQ(bm::cellMoneyText(QString::fromLatin1(c.text)), QString::fromLatin1(c.money));
    }
}

TEST(Formatstatusdate, WritesEnglishMonthDayAndYear)
{
    bm::clock().setLocalZone(QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    // Text that is no date falls back on today, so today has to be fixed. 10:00 UTC is 11:00 in
    // Berlin, still December 31.
    bm::clock().setNow(helpersUtc(2023, 12, 31, 10));
    // A day that does not exist is not carried over into the next month: "Feb-30-2024" gives
    // today, not a day in March.
    const struct { const char* name; const char* text; const char* expected; } cases[] = {
        {"status date", "Mar-05-2024", "Mar-05-2024"},
        {"one-digit day and a time", "mar-5-2024 13:04:05", "Mar-05-2024"},
        {"ISO date", "2024-03-05", "Mar-05-2024"},
        {"ISO date and time", "2024-10-01T23:59:00", "Oct-01-2024"},
        {"not a date gives today", "soon", "Dec-31-2023"},
        {"empty gives today", "", "Dec-31-2023"},
        {"no such day gives today", "Feb-30-2024", "Dec-31-2023"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bm::formatstatusdate(QString::fromLatin1(c.text)), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(bm::formatstatusdate(QDate(2024, 2, 29)), QStringLiteral("Feb-29-2024"));
    // An invalid QDate takes the same way out as unreadable text.
    EXPECT_EQ(bm::formatstatusdate(QDate()), QStringLiteral("Dec-31-2023"));
}

TEST(Formatstatusdate, TodayIsTheLocalDateOfTheProgramClock)
{
    // 23:30 UTC is already the next day in Berlin.
    bm::clock().setLocalZone(QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    // Berlin is two hours ahead in summer, so its clock shows 01:30 on July 1. Taking the date in
    // UTC would give Jun-30.
    bm::clock().setNow(helpersUtc(2024, 6, 30, 23, 30));
    EXPECT_EQ(bm::formatstatusdate(QDate()), QStringLiteral("Jul-01-2024"));
}

TEST(Formatstatusdate, KeepsEnglishMonthsUnderAGermanLocale)
{
    // May, October and December are spelled differently in German (Mai, Okt, Dez), so a month name
    // taken from the default locale would show up here.
    HelpersLocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(bm::formatstatusdate(QDate(2024, 5, 3)), QStringLiteral("May-03-2024"));
    EXPECT_EQ(bm::formatstatusdate(QStringLiteral("Oct-09-2024")), QStringLiteral("Oct-09-2024"));
    EXPECT_EQ(bm::formatstatusdate(QDate(2024, 12, 24)), QStringLiteral("Dec-24-2024"));
    EXPECT_EQ(bm::formatauctionend(QDateTime(QDate(2024, 3, 1), QTime(7, 8, 9))),
              QStringLiteral("Mar-01-2024 07:08:09"));
}

TEST(Formatauctionend, WritesDateAndTimeAndNothingForAnInvalidValue)
{
    EXPECT_EQ(bm::formatauctionend(QDateTime(QDate(2024, 10, 1), QTime(17, 5, 0))),
              QStringLiteral("Oct-01-2024 17:05:00"));
    // Here an invalid value gives empty text, whereas formatstatusdate puts today in its place.
    EXPECT_EQ(bm::formatauctionend(QDateTime()), QString());
}

TEST(Safefilename, TrimsSpacesAndReplacesTheTenUnsafeCharactersAndEveryControlCharacter)
{
    // Spaces at the ends are cut off first, then each unsafe character is replaced by an
    // underscore of its own. The length between the ends therefore stays the same: ten characters
    // give ten underscores, and a CR LF pair gives two. An inner space is one of the ten. A name
    // of spaces only ends up empty, so a caller can get an empty file name.
    const struct { const char* name; QString text; QString expected; } cases[] = {
        {"status name", QStringLiteral(" Paid via PayPal "), QStringLiteral("Paid_via_PayPal")},
        {"slash colon question mark", QStringLiteral("a/b:c?"), QStringLiteral("a_b_c_")},
        {"all ten", QStringLiteral("x\\/:*?<>| \"y"), QStringLiteral("x__________y")},
        {"only spaces", QStringLiteral("   "), QString()},
        {"tabs are not trimmed but replaced", QStringLiteral("\ta.b\t"), QStringLiteral("_a.b_")},
        // A NUL would end the name where the file system reads it: "Index\0x" is not Index.dat's
        // neighbour but Index itself.
        {"NUL", QStringLiteral("Index") + QChar(0) + QStringLiteral("x"), QStringLiteral("Index_x")},
        {"line breaks", QStringLiteral("Paid\r\nShipped"), QStringLiteral("Paid__Shipped")},
        {"escape, DEL and a C1 control", QStringLiteral("a\x1b" "b\x7f" "c") + QChar(0x85), QStringLiteral("a_b_c_")},
        {"other characters stay", QStringLiteral("Ünïcödé-ok_1.txt"), QStringLiteral("Ünïcödé-ok_1.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bm::safefilename(c.text), c.expected);
    }
}

TEST(KeepDamagedFileAside, RenamesADamagedFileButLeavesOneThatCannotBeReadUnderItsName)
{
    // The clock is fixed because its date becomes part of the new file name.
    bm::clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(9, 0)));
    const QString path = bm::test::dataHome() + QStringLiteral("/brind.cfg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("what the seller may still need");
    file.close();
    {
        // A permission problem: what the file holds is unknown, not damaged.
        const bm::test::UnreadableFile unreadable(path);
        // An empty result means that nothing was renamed. The guard object lives only in this
        // block, so the next call finds the file readable again.
        EXPECT_EQ(bm::keepDamagedFileAside(path), QString());
        EXPECT_TRUE(QFileInfo(path).isFile());
    }
    // The result is the new path: the old one with ".damaged-" and the date of the program clock
    // added.
    EXPECT_EQ(bm::keepDamagedFileAside(path), path + QStringLiteral(".damaged-Mar-05-2005"));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(Propercase, StartsAWordOnlyAfterASpace)
{
    // The first letter and each letter after a space become capitals, and all others become small.
    // That is why "ANN" after a tab turns into "ann". Spaces at the ends are removed, but two
    // spaces between words stay two.
    const struct { const char* name; QString text; QString expected; } cases[] = {
        {"trimmed and inner spaces kept", QStringLiteral("  JOHN  smith "), QStringLiteral("John  Smith")},
        {"apostrophe and hyphen start no word", QStringLiteral("o'neil-jones"), QStringLiteral("O'neil-jones")},
        {"tab starts no word", QStringLiteral("mary\tANN"), QStringLiteral("Mary\tann")},
        {"accented letters", QStringLiteral("élise DU pont"), QStringLiteral("Élise Du Pont")},
        {"only spaces", QStringLiteral("   "), QString()},
        {"one letter", QStringLiteral("a"), QStringLiteral("A")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bm::propercase(c.text), c.expected);
    }
}

TEST(Gettimezonebias, GivesTheHoursFromLocalToPacificTimeInEveryZone)
{
    // The expected value is the Pacific offset minus the local one, both taken at the given moment
    // and the local one in full hours. New York in July: -7 minus -4 is -3. Berlin in January: -8
    // minus 1 is -9. On March 20 the Pacific coast is already at -7 while Berlin is still at 1,
    // which gives -8. Kolkata's 5:30 counts as 6, so January gives -8 minus 6, or -14.
    const struct { const char* zone; QDateTime when; int expected; } cases[] = {
        {"America/New_York", helpersUtc(2024, 7, 15), -3},
        {"America/New_York", helpersUtc(2024, 1, 15), -3},
        {"America/Los_Angeles", helpersUtc(2024, 7, 15), 0},
        {"America/Los_Angeles", helpersUtc(2024, 1, 15), 0},
        {"Europe/Berlin", helpersUtc(2024, 1, 15), -9},
        {"Europe/Berlin", helpersUtc(2024, 7, 15), -9},
        // Between the US and the European switch to summer time, and back in autumn.
        {"Europe/Berlin", helpersUtc(2024, 3, 20), -8},
        {"Europe/Berlin", helpersUtc(2024, 10, 30), -8},
        {"UTC", helpersUtc(2024, 1, 15), -8},
        {"UTC", helpersUtc(2024, 7, 15), -7},
        // UTC+5:30 counts as six hours.
        {"Asia/Kolkata", helpersUtc(2024, 1, 15), -14},
        {"Asia/Kolkata", helpersUtc(2024, 7, 15), -13},
        // UTC+5:45 is 11.5 half hours, which goes to the even 12.
        {"Asia/Kathmandu", helpersUtc(2024, 1, 15), -14},
        // UTC-3:30 counts as four hours behind.
        {"America/St_Johns", helpersUtc(2024, 1, 15), -4},
        {"Australia/Sydney", helpersUtc(2024, 1, 15), -19},
        {"Australia/Sydney", helpersUtc(2024, 7, 15), -17},
        // New York moves its clocks at 07:00 UTC, the Pacific coast at 10:00 UTC.
        {"America/New_York", helpersUtc(2024, 3, 10, 9, 30), -4},
        {"America/New_York", helpersUtc(2024, 3, 10, 10, 30), -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(c.zone), c.when.toString(Qt::ISODate)).toStdString());
        const QTimeZone zone{QByteArray(c.zone)};
        // A zone is invalid when the computer has no data for its name. The test stops there,
        // since a bias worked out from it would say nothing.
        ASSERT_TRUE(zone.isValid());
        // The helper takes the local zone from the program clock, so the zone of the computer
        // running the test does not matter.
        bm::clock().setLocalZone(zone);
        EXPECT_EQ(bm::gettimezonebias(c.when), c.expected);
    }
}

TEST(Gettimezonebias, UsesTheProgramClockWhenNoTimeIsGiven)
{
    bm::clock().setLocalZone(QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    bm::clock().setNow(helpersUtc(2024, 3, 20));
    EXPECT_EQ(bm::gettimezonebias(), -8);
    // By April 20 both sides are on summer time: -7 minus 2 is -9. The two dates differ in their
    // result, so a bias kept from the first call would be noticed.
    bm::clock().setNow(helpersUtc(2024, 4, 20));
    EXPECT_EQ(bm::gettimezonebias(), -9);
}

TEST(Scramble, GivesTheTextBackAndKeepsItsLength)
{
    QString printable;
    for (char16_t c = 32; c < 127; ++c)
        printable += QChar(c);
    // The second text ends in a character that takes two UTF-16 units, so the length check covers
    // such pairs too. The long run of one letter covers many positions with the same input, and
    // the empty string must stay empty.
    const QString texts[] = {
        printable,
        QStringLiteral("Pässwörd €5 \U0001D11E"),
        QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"),
        QString(),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString scrambled = bm::scramble(text);
        EXPECT_EQ(scrambled.size(), text.size());
        EXPECT_EQ(bm::unscramble(scrambled), text);
    }
    // Without this line a scramble that returned its input unchanged would pass every check above.
    EXPECT_NE(bm::scramble(QStringLiteral("secret")), QStringLiteral("secret"));
}

TEST(Scramble, KeepsAScrambledValueOnOneLineWithItsEnds)
{
    QString printable;
    // Starts at 33 and leaves out the space, which has a rule of its own below.
    for (char16_t c = 33; c < 127; ++c)
        printable += QChar(c);
    // The text is doubled so that each character is scrambled at two different positions.
    const QString scrambled = bm::scramble(printable + printable);
    for (const QChar c : scrambled) {
        // Codes 33 to 126 are the visible ASCII characters. Within that range a scrambled value
        // holds no line break that could split its line and no blank that could be trimmed off its
        // ends.
        EXPECT_GE(c.unicode(), 33);
        EXPECT_LE(c.unicode(), 126);
    }
    // The spaces at the start, in the middle and at the end add up to three, and the scrambled
    // text must hold just as many.
    EXPECT_EQ(bm::scramble(QStringLiteral(" a b ")).count(QLatin1Char(' ')), 3);
}

TEST(Playsound, PlaysOnlyWhenSoundIsOnAndTheFileExists)
{
    bm::g().apppath = bm::test::dataHome() + QStringLiteral("/app");
    ASSERT_TRUE(QDir().mkpath(bm::g().apppath + QStringLiteral("/Sounds")));
    QFile wav(bm::g().apppath + QStringLiteral("/Sounds/bid.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.close();

    const struct { const char* name; bool soundOn; const char* sound; bool played; } cases[] = {
        {"sound on, file there", true, "bid", true},
        {"sound off", false, "bid", false},
        {"file missing", true, "gavel", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList played;
        // The lambda refers to the list of this pass, so every pass has to set a player of its
        // own. The reset hook above takes the last one out again.
        bm::setSoundPlayerForTests([&played](const QString& path) { played << path; });
        bm::settings().soundenabled = c.soundOn;
        bm::playsound(QString::fromLatin1(c.sound));
        if (c.played)
            EXPECT_EQ(played, QStringList{bm::g().apppath + QStringLiteral("/Sounds/bid.wav")});
        else
            EXPECT_TRUE(played.isEmpty());
    }
}

TEST(Shellx, RefusesAScriptAddressWithAMessage)
{
    bm::test::ScriptedDialogHost host;
    host.expectMessage("Could Not Open Page", bm::test::containing(QStringLiteral("javascript:alert(1)")),
                       bm::MsgResult::Ok);
    bm::shellx(QStringLiteral("javascript:alert(1)"));
    ASSERT_EQ(host.log().size(), 1u);
    // "Error #" begins the text shown when opening throws, as in the next test. A refused address
    // must get a message of its own instead.
    EXPECT_FALSE(host.log()[0].text.startsWith(QStringLiteral("Error #")));
}

TEST(Shellx, ShowsTheErrorBoxWhenOpeningFails)
{
    // The exception must not leave shellx. Its text ends up behind the error number in the message
    // box.
    bm::setUrlOpener([](const QUrl&) -> bool { throw std::runtime_error("no desktop"); });
    bm::test::ScriptedDialogHost host;
    host.expectMessage("Could Not Open Page", "Error #5 | no desktop", bm::MsgResult::Ok);
    bm::shellx(QStringLiteral("https://example.com/"), QStringLiteral("OPEN"));
}

TEST(Shellx, WhatNoProgramOpensIsToldInTheSellersWordsNamingThePageOrTheFileAndItsFolder)
{
    // No browser and no browser pane (no main window): the seller is told which page and why.
    bm::setUrlOpener([](const QUrl&) { return false; });
    const QString folder = bm::test::dataHome();
    const QString pdf = QDir(folder).filePath(QStringLiteral("labels.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    bm::test::ScriptedDialogHost host;
    // An opener that returns false, unlike one that throws, leads to a plain sentence without an
    // error number. A web address gets the wording for pages, and a path on disk the wording for
    // files.
    host.expectMessage("Could Not Open Page",
                       "Brindlemark could not show the page \"https://example.com/help.htm\".\n"
                       "No web browser on this computer opened it.",
                       bm::MsgResult::Ok);
    host.expectMessage("Could Not Open File",
                       QStringLiteral("Brindlemark could not open the file \"%1\".\nNo program on this computer opens "
                                      "files like \"labels.pdf\". The file is in the folder \"%2\"; open it from "
                                      "there with a program that reads it.")
                           .arg(pdf, QDir::toNativeSeparators(folder)),
                       bm::MsgResult::Ok);
    bm::shellx(QStringLiteral("https://example.com/help.htm"), QStringLiteral("open"));
    bm::shellx(pdf, QStringLiteral("open"));
    EXPECT_EQ(host.log().size(), 2u);
}

TEST(Shellx, OpensTheVendorsCategoryPageWithoutAPrompt)
{
    // The page name is put directly behind the first address, which therefore ends in a slash. The
    // second address comes back from ebayfixedsite just as it was set.
    bm::setSiteAddressesForTests(QStringLiteral("http://vendor.test/"), QStringLiteral("http://ebay.test"));
    bm::test::ScriptedDialogHost host; // any prompt fails the test
    // A false result goes with success here: the page was handed to the opener, as the next check
    // shows.
    EXPECT_FALSE(bm::opencategorydownloadpage());
    EXPECT_EQ(bm::test::openedUrls(), std::vector<QUrl>{QUrl(QStringLiteral("http://vendor.test/downloadebaycats.htm"))});
    EXPECT_EQ(bm::ebayfixedsite(), QStringLiteral("http://ebay.test"));
}

