/*
 * Exercises the picture host's settings from the setup window down to the bytes of ftp.cfg, along
 * with the counter that names uploaded pictures. Settings live in the one object ftpsettings()
 * returns: loadftpconfig fills it from the file and the secret store, and Apply writes it back to
 * both, with the password kept out of the file. Most window tests queue their expected dialogs and
 * messages first and then call showftpsetupform, which runs the queued handler against the open
 * window. The last test connects to a local FTP server.
 */
#include "ftp/ftpsettings.h"
#include "ftp/ui/ftpsetupform.h"

#include "support/ftpserver.h"
#include "support/memorysecretstore.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"
#include "support/controls.h"
#include "listing/listingkit.h"

#include "core/helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace bm::ftpsettings_test {

using listing_test::ListingTest;
using listing_test::readBytes;
using listing_test::writeBytes;
using test::ScriptedDialogHost;

// Adds to the listing fixture a handler that works the setup window and the path of the settings
// file.
class FtpSettingsTest : public ListingTest
{
protected:
    // The FTP Setup window as the seller fills it in, ended with a click on Apply.
    static std::function<int(QDialog&)> fillAndApply(const QString& host, const QString& user, const QString& password,
                                                     const QString& dir, bool autoRename, bool ownClient,
                                                     const QString& max)
    {
        // Captured by value because the handler runs inside showftpsetupform, long after
        // fillAndApply has returned and its reference parameters may be gone.
        return [=](QDialog& dialog) {
            const auto typeInto = [&dialog](const char* name, const QString& text) {
                auto& edit = test::control<QLineEdit>(dialog, name);
                // The field may already hold a saved value, so it is emptied first; an empty text
                // then types nothing and leaves the field empty, as the case without a password
                // needs.
                edit.selectAll();
                QTest::keyClick(&edit, Qt::Key_Delete);
                QTest::keyClicks(&edit, text);
            };
            typeInto("Text1", host);
            typeInto("Text2", user);
            typeInto("Text3", password);
            test::control<QComboBox>(dialog, "Combo1").setEditText(dir);
            auto& check1 = test::control<QCheckBox>(dialog, "Check1");
            // A click toggles, so it is made only when the box differs from what is wanted. This
            // box is settled before Check2, since own client also turns auto-rename on and a later
            // click here would undo that.
            if (check1.isChecked() != autoRename)
                QTest::mouseClick(&check1, Qt::LeftButton);
            auto& check2 = test::control<QCheckBox>(dialog, "Check2");
            if (check2.isChecked() != ownClient)
                QTest::mouseClick(&check2, Qt::LeftButton);
            typeInto("Text4", max);
            QTest::mouseClick(&test::control<QPushButton>(dialog, "Command3"), Qt::LeftButton);
            // Hands back whatever result the click gave the dialog, not a fixed code.
            return dialog.result();
        };
    }
    // Built anew on each call, so it follows g().apppath as the running test has it.
    static QString cfg() { return g().apppath + QStringLiteral("/Config/ftp.cfg"); }
};

// A missing file gives usable values, not zeroes. Setup stays undone, the state in which the
// poster offers the setup window at the first choice of a picture.
TEST_F(FtpSettingsTest, WithoutAFileTheSettingsAreTheFirstRunsAndSetupIsNotDone)
{
    loadftpconfig();
    const FtpSettings& s = ftpsettings();
    EXPECT_EQ(s.ftpautorename, 1);
    EXPECT_EQ(s.ftpownclient, 0);
    EXPECT_EQ(s.maxpixnumber, 500);
    EXPECT_FALSE(s.ftpsetupdone);
    EXPECT_TRUE(s.ftphost.isEmpty());
}

TEST_F(FtpSettingsTest, ApplyWritesTheFileWithAnEmptyPasswordLineAndThePasswordToTheSecretStore)
{
    // The lines of each expected file are the password (left empty), folder, host, user,
    // auto-rename, setup done, own client and max number, then three empty ones. The max number is
    // read from the front of the text and rounded, so "12.6x" gives 13, while "abc" and "0" fall
    // back to 500.
    const struct {
        const char* name;
        QString host, user, password, dir;
        bool autoRename, ownClient;
        QString max;
        QByteArray file;
        bool storeHolds;
    } cases[] = {
        {"all set", "pix.example.com", "seller", "s3cret", "pics", false, false, "250",
         "\r\npics\r\npix.example.com\r\nseller\r\n0\r\nTrue\r\n0\r\n250\r\n\r\n\r\n\r\n", true},
        {"no password: own client and auto-rename", "pix.example.com", "seller", "", "\\", false, false, "3",
         "\r\n\\\r\npix.example.com\r\nseller\r\n1\r\nTrue\r\n1\r\n3\r\n\r\n\r\n\r\n", false},
        {"own client ticks auto-rename", "h", "u", "p", "", false, true, "0",
         "\r\n\r\nh\r\nu\r\n1\r\nTrue\r\n1\r\n500\r\n\r\n\r\n\r\n", true},
        {"max not a number", "h", "u", "p", "", true, false, "abc",
         "\r\n\r\nh\r\nu\r\n1\r\nTrue\r\n0\r\n500\r\n\r\n\r\n\r\n", true},
        {"max rounded", "h", "u", "p", "", true, false, "12.6x",
         "\r\n\r\nh\r\nu\r\n1\r\nTrue\r\n0\r\n13\r\n\r\n\r\n\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only memory and the store are cleared; the file of the case before is still there, and
        // Apply must replace all of it.
        resetftpsettings();
        test::memorySecrets().clear();
        // An earlier password is put in the store so that the case without one proves that Apply
        // removes the entry.
        test::memorySecrets().write(QStringLiteral("ftp-password"), QStringLiteral("old"));
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("ftpsetupform"),
                          fillAndApply(c.host, c.user, c.password, c.dir, c.autoRename, c.ownClient, c.max));
        showftpsetupform();
        EXPECT_EQ(readBytes(cfg()), c.file);
        // nullopt means no entry at all, which is not the same as an entry holding an empty
        // string.
        EXPECT_EQ(test::memorySecrets().read(QStringLiteral("ftp-password")),
                  c.storeHolds ? std::optional<QString>(c.password) : std::nullopt);

        // Read back as the next start reads it, the password from the store.
        resetftpsettings();
        loadftpconfig();
        EXPECT_EQ(ftpsettings().ftppassword, c.storeHolds ? c.password : QString());
        EXPECT_EQ(ftpsettings().ftphost, c.host);
        EXPECT_TRUE(ftpsettings().ftpsetupdone);
        EXPECT_EQ(ftpconfigbytes(ftpsettings()), c.file) << "written again, the same bytes";
    }
}

TEST_F(FtpSettingsTest, CloseLeavesTheSettingsAndTheFileAlone)
{
    // Set in memory only, so no file exists beforehand and finding none at the end shows that
    // closing wrote nothing.
    ftpsettings().ftphost = QStringLiteral("kept.example.com");
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("ftpsetupform"), [](QDialog& dialog) {
        test::control<QLineEdit>(dialog, "Text1").setText(QStringLiteral("changed"));
        QTest::mouseClick(&test::control<QPushButton>(dialog, "Command2"), Qt::LeftButton);
        return dialog.result();
    });
    showftpsetupform();
    EXPECT_EQ(ftpsettings().ftphost, QStringLiteral("kept.example.com"));
    EXPECT_FALSE(QFile::exists(cfg()));
}

TEST_F(FtpSettingsTest, AMaxPixNumberBeyondSixteenBitsIsRefusedAndTheWindowStays)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("ftpsetupform"), [](QDialog& dialog) {
        // 40000 does not fit a signed 16-bit number, whose largest value is 32767, the limit the
        // message has to name.
        test::control<QLineEdit>(dialog, "Text4").setText(QStringLiteral("40000"));
        QTest::mouseClick(&test::control<QPushButton>(dialog, "Command3"), Qt::LeftButton);
        // The refused Apply leaves the window open, so it takes this second click to end it.
        QTest::mouseClick(&test::control<QPushButton>(dialog, "Command2"), Qt::LeftButton);
        return dialog.result();
    });
    // Queued after the dialog because the box comes up while the dialog's handler is still
    // clicking Apply.
    host.expectMessage("Max Pix Number", test::containing(QStringLiteral("32767")), MsgResult::Ok);
    showftpsetupform();
    EXPECT_FALSE(QFile::exists(cfg()));
}

TEST_F(FtpSettingsTest, AnOlderFilesScrambledPasswordMovesIntoTheStoreAndLeavesTheFile)
{
    // The older layout has the scrambled password on its first line and ends after the max number.
    const QByteArray older = scramble(QStringLiteral("legacy-pw")).toLatin1() + "\r\n\\\r\nold.example.com\r\nme\r\n1\r\nTrue\r\n0\r\n500\r\n";
    writeBytes(cfg(), older);
    loadftpconfig();
    EXPECT_EQ(ftpsettings().ftppassword, QStringLiteral("legacy-pw"));
    EXPECT_EQ(test::memorySecrets().read(QStringLiteral("ftp-password")), QStringLiteral("legacy-pw"));
    // An empty first line followed by the old folder and host shows that loading rewrote the file
    // without the password and kept the rest.
    EXPECT_TRUE(readBytes(cfg()).startsWith("\r\n\\\r\nold.example.com\r\n"));
    EXPECT_EQ(ftpsettings().maxpixnumber, 500);
}

TEST_F(FtpSettingsTest, ShortOrOddFilesKeepTheirDefaultsWhereLinesAreMissing)
{
    // The file stops after the host, so the max number keeps its default and setup counts as not
    // done although a host is known.
    writeBytes(cfg(), "\r\n\r\nhost.example.com\r\n");
    loadftpconfig();
    EXPECT_EQ(ftpsettings().ftphost, QStringLiteral("host.example.com"));
    EXPECT_EQ(ftpsettings().maxpixnumber, 500);
    EXPECT_FALSE(ftpsettings().ftpsetupdone);
    // Blanks around a number and a lower-case "true" are accepted, while a max number of -7 gives
    // way to 500.
    writeBytes(cfg(), "\r\n\r\nh\r\nu\r\n 1 \r\ntrue\r\n0\r\n-7\r\n");
    loadftpconfig();
    EXPECT_EQ(ftpsettings().ftpautorename, 1);
    EXPECT_TRUE(ftpsettings().ftpsetupdone);
    EXPECT_EQ(ftpsettings().maxpixnumber, 500);
}

TEST_F(FtpSettingsTest, PicturesAreNamedFromTheCounterWhichWrapsAfterTheMaxPixNumber)
{
    // With a limit of 3 the five calls below count 1, 2, 3, 1, 2. The extension is lower-cased and
    // jpeg becomes jpg.
    ftpsettings().maxpixnumber = 3;
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"Holiday.jpeg", "bmk_1.jpg"}, {"Beach.GIF", "bmk_2.gif"}, {"scan.bmp", "bmk_3.bmp"},
        {".jpeg", "bmk_1jpeg"},         {"Photo.JPEG", "bmk_2.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(makepixname(QString::fromUtf8(c.file)), QString::fromUtf8(c.name));
    }
    // The file holds the last number used as four bytes, lowest first. The length is passed
    // because a plain literal would end at its first zero byte.
    EXPECT_EQ(readBytes(pixnamepath()), QByteArray("\x02\x00\x00\x00", 4));
}

TEST_F(FtpSettingsTest, ADamagedCounterFileStartsAgainAtOne)
{
    // One byte is too short for a counter, and the other value is 2147483647, the largest signed
    // 32-bit number, which has no successor.
    for (const QByteArray& damaged : {QByteArray("\x07", 1), QByteArray("\xff\xff\xff\x7f", 4)}) {
        writeBytes(pixnamepath(), damaged);
        EXPECT_EQ(makepixname(QStringLiteral("a.jpg")), QStringLiteral("bmk_1.jpg"));
        EXPECT_EQ(readBytes(pixnamepath()), QByteArray("\x01\x00\x00\x00", 4));
    }
}

// A settings file or picture counter its permissions keep from being read is not one that holds
// nothing: the seller is told, nothing is written over it, and the counter starts no names again
// (a name used before would replace another picture on the host).
TEST_F(FtpSettingsTest, FilesThatCannotBeReadAreToldAndLeftAsTheyAre)
{
    const QByteArray settings = "\r\npics\r\nftp.example.net\r\nseller\r\n1\r\nTrue\r\n0\r\n500\r\n";
    // 0x2a is 42, so the next name handed out has to be bmk_43.
    const QByteArray counter("\x2a\x00\x00\x00", 4);
    writeBytes(cfg(), settings);
    writeBytes(pixnamepath(), counter);
    {
        // Both files stay unreadable until this block ends, which is why the checks that read them
        // again come after it.
        const test::UnreadableFile unreadableSettings(cfg());
        const test::UnreadableFile unreadableCounter(pixnamepath());
        ScriptedDialogHost host;
        host.expectMessage("Error Reading FTP Settings",
                           QStringLiteral("Error #75 | The file ftp.cfg could not be read: Permission denied. "
                                          "It is left as it is."),
                           MsgResult::Ok);
        loadftpconfig();
        EXPECT_EQ(ftpsettings().ftphost, QString());
        // Gives the save something different to write, so that an overwritten file would show in
        // the byte comparison below.
        ftpsettings().ftphost = QStringLiteral("other.example.net");
        std::vector<Failure> told;
        // Unlike loading, saving opens no box itself: it returns false and adds the failure to the
        // caller's list.
        EXPECT_FALSE(saveftpconfig(told));
        ASSERT_EQ(told.size(), 1U);
        EXPECT_EQ(told[0].title, QStringLiteral("Error Saving FTP Settings"));
        EXPECT_TRUE(told[0].text.contains(QStringLiteral("ftp.cfg"))) << told[0].text.toStdString();
        host.expectMessage("Error Reading Picture Counter", test::containing(QStringLiteral("pixname.cfg could not be read")),
                           MsgResult::Ok);
        // Without a readable counter the picture keeps its own name, and no number is used up.
        EXPECT_EQ(makepixname(QStringLiteral("Vase.jpg")), QStringLiteral("Vase.jpg"));
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(readBytes(cfg()), settings);
    EXPECT_EQ(readBytes(pixnamepath()), counter);
    loadftpconfig();
    EXPECT_EQ(ftpsettings().ftphost, QStringLiteral("ftp.example.net"));
    EXPECT_EQ(makepixname(QStringLiteral("Vase.jpg")), QStringLiteral("bmk_43.jpg"));
}

TEST_F(FtpSettingsTest, TestFtpListsTheLoginFoldersAndEntersTheChosenOne)
{
    test::LocalFtpServer server;
    ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
    // The folders must exist before the click on Command1, which lists them into the combo box.
    QDir(server.root()).mkpath(QStringLiteral("pics"));
    QDir(server.root()).mkpath(QStringLiteral("other"));
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("ftpsetupform"), [&](QDialog& dialog) {
        test::control<QLineEdit>(dialog, "Text1").setText(server.host());
        test::control<QLineEdit>(dialog, "Text2").setText(server.user());
        test::control<QLineEdit>(dialog, "Text3").setText(server.password());
        auto& combo = test::control<QComboBox>(dialog, "Combo1");
        combo.setEditText(QStringLiteral("pics"));
        QTest::mouseClick(&test::control<QPushButton>(dialog, "Command1"), Qt::LeftButton);
        QStringList entries;
        for (int i = 0; i < combo.count(); ++i)
            entries << combo.itemText(i);
        // Sorted so that the check does not depend on the server's order; the backslash comes
        // before lower-case letters.
        entries.sort();
        EXPECT_EQ(entries, (QStringList{"\\", "other", "pics"}));
        EXPECT_EQ(test::control<QLabel>(dialog, "Label5").text(), QStringLiteral("Connected! Successful Directory Change"));
        EXPECT_TRUE(test::control<QPushButton>(dialog, "Command3").isEnabled());

        // A folder the server does not have, then a wrong password: the server's own words.
        combo.setEditText(QStringLiteral("missing"));
        // These two clicks raise the boxes queued below in the same order: 550 for the missing
        // folder, then 530 for the refused login.
        QTest::mouseClick(&test::control<QPushButton>(dialog, "Command1"), Qt::LeftButton);
        test::control<QLineEdit>(dialog, "Text3").setText(QStringLiteral("wrong"));
        QTest::mouseClick(&test::control<QPushButton>(dialog, "Command1"), Qt::LeftButton);
        QTest::mouseClick(&test::control<QPushButton>(dialog, "Command2"), Qt::LeftButton);
        return dialog.result();
    });
    host.expectMessage("FTP ERROR", test::containing(QStringLiteral("550")), MsgResult::Ok);
    host.expectMessage("FTP ERROR", test::containing(QStringLiteral("530")), MsgResult::Ok);
    showftpsetupform();
    EXPECT_EQ(host.pending(), 0);
}

} // namespace bm::ftpsettings_test
