/*
 * Sets up label making from the invoice window against a simulated site on this machine. SetUp
 * starts the server, points the program's site addresses at it, and opens an invoice that already
 * has a seller and a buyer address; TearDown stops the server and sets the addresses to a default
 * WebSites. A test either queues the day dialog with pickDay and drives the window, or calls
 * makeLabel, which takes the day and the job directly. Results are read from the server's state,
 * the saved page and the recording printer backend.
 */
#pragma once

#include "printkit.h"

#include "../invoice/panelkit.h"

#include "core/globals.h"
#include "core/settings.h"
#include "invoice/ui/invoiceform.h"
#include "platform/tablefile.h"
#include "print/ui/prioritylabelquestions.h"
#include "print/uspslabel.h"
#include "sim/server.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/siteaddresses.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace bm::uspskit {

using test::ScriptedDialogHost;

// The label conversation with the simulated postal service, from the invoice window.
class UspsLabelWindow : public panelkit::PanelWindow
{
protected:
    void SetUp() override
    {
        PanelWindow::SetUp();
        resetPrinter();
        resetnetform();
        server = std::make_unique<sim::Server>();
        ASSERT_TRUE(server->start());
        // The addresses come from the server just started, so a failed start has to leave SetUp
        // before this.
        setSiteAddressesForTests(WebSites{server->baseUrl(), server->siteUrl(sim::Site::Ebay),
                                          server->siteUrl(sim::Site::PayPal), server->siteUrl(sim::Site::Postal),
                                          server->siteUrl(sim::Site::Ups)});
        settings().inettimeout = 10;
        applyinetsettings();
        writeFileAtomically(ebayvarsPath(), server->ebayvarsBytes());
        loadebayvars();
        g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St\r\nAnytown, CA 90210");
        settings().defaultprinter = QStringLiteral("Office Laser");
        invoicekit::putDemoBuyer(items());
        open();
        // The unit line stands before the longer street line, so a label made from this address
        // shows whether the two were swapped.
        form->showaddress(QStringLiteral("Tinker Bell\r\nApt 5\r\n12 Elm Street\r\nReno, NV 89501"));
    }
    void TearDown() override
    {
        resetnetform();
        if (server)
            server->stop();
        setSiteAddressesForTests(WebSites{});
    }
    // The seller picks the ship day from the list.
    static void pickDay(ScriptedDialogHost& host, const QString& day, QString* preset = nullptr)
    {
        // The handler runs only when the dialog opens, so preset must still exist then.
        host.expectDialog("inputform", [day, preset](QDialog& d) {
            auto& box = test::control<QComboBox>(d, "Combo1");
            if (preset)
                *preset = box.currentText();
            // findText gives -1 for a day not in the list, and that would clear the choice.
            box.setCurrentIndex(box.findText(day));
            test::control<QPushButton>(d, "Command1").click();
            return d.result();
        });
    }
    // A label as the window makes it: its questions asked, what came of it told.
    static QString makeLabel(const QString& address, const QString& day, const QString& job)
    {
        return showPriorityLabel(uspsprioritylabel(address, day, job, windowPriorityLabelAsker()));
    }
    // Gives an empty string when the page cannot be opened, which tests read as no page saved.
    static QString templabel()
    {
        QFile file(g().apppath + QStringLiteral("/Troubleshooting/TempLabel.htm"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    std::unique_ptr<sim::Server> server;
    // The one printer listed has the name SetUp stores as defaultprinter.
    RecordingPrinterBackend backend{printkit::emMetrics, {QStringLiteral("Office Laser")}, QStringLiteral("Office Laser")};
};

} // namespace bm::uspskit
