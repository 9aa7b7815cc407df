/*
 * Takes a page from the browser pane through the print command into a PDF, with a scripted host
 * giving the user's answers. The page must be completely loaded before the command runs. The
 * command runs twice against one file path, first cancelled and then accepted, so whether the file
 * exists tells the two outcomes apart.
 */
#include "printkit.h"

#include "platform/browser.h"
#include "print/ui/browserpageprint.h"
#include "support/scripteddialoghost.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace bm::browserpageprint_test {
namespace {

using test::ScriptedDialogHost;

// The page the browser pane shows goes, after the question, through the print dialog: to the PDF
// file chosen there, its text kept as text. Cancelling the dialog prints nothing.
TEST(BrowserPagePrint, TheShownPageGoesToTheFileChosenInThePrintDialog)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    invoicekit::freshApplicationFolder();
    resetPrinter();
    auto pane = std::make_unique<Browser>();
    pane->resize(800, 600);
    pane->show();
    pane->showHtml(QStringLiteral("<html><body><p>Thank you for your order</p></body></html>"));
    ASSERT_TRUE(pane->waitForDocumentComplete(20000));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    // Builds a dialog handler that aims the dialog's printer at the PDF and then gives the chosen
    // answer. The answer is captured by value because the handler outlives this call.
    const auto toFile = [&pdf](int answer) {
        return [&pdf, answer](QDialog& dialog) {
            QPrinter* target = static_cast<QPrintDialog&>(dialog).printer();
            target->setOutputFormat(QPrinter::PdfFormat);
            target->setOutputFileName(pdf);
            return answer;
        };
    };
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print WebBrowser Document", "Print Current WebBrowser Document ?", MsgResult::Yes)
            .expectDialog("printdialog", toFile(QDialog::Rejected));
        printbrowserpage(pane.get());
    }
    // The handler named the file before it answered Rejected, so only the answer can have held the
    // job back.
    EXPECT_FALSE(QFile::exists(pdf));
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print WebBrowser Document", "Print Current WebBrowser Document ?", MsgResult::Yes)
            .expectDialog("printdialog", toFile(QDialog::Accepted));
        printbrowserpage(pane.get());
    }
    // With "-" pdftotext writes to standard output; a page drawn as a picture would yield no words
    // here.
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_TRUE(tool.readAllStandardOutput().contains("Thank you for your order"));
}

} // namespace
} // namespace bm::browserpageprint_test
