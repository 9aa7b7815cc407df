#pragma once

#include "core/settings.h"
#include "platform/grid.h"

#include "ui_paypalpaymentsform.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;

namespace bm {

class Transfer;

// "PayPal Payment Processor": the payment detail table, the download of the payments received
// (Download), the processing run that applies them to the records (Process), the Setup menu of the
// processing options and the download period. The main window shows it modally.
class paypalpaymentsform : public QDialog, private Ui::paypalpaymentsform
{
    Q_OBJECT

public:
    explicit paypalpaymentsform(QWidget* parent = nullptr);
    ~paypalpaymentsform() override;

    // The detail table, the references still to download and the combined payments to renumber.
    Grid& details() { return m_details; }
    Grid& links() { return m_links; }
    Grid& combinegrid() { return m_combines; }

    void initializetoolbar();
    void initializelinkgrid();
    void initializedetailsgrid();
    void initializecombinegrid();

    // The toolbar's buttons by key: "Download", "Process", "Help", "Close".
    void Toolbar1_ButtonClick(const QString& key);
    void markunc_Click();
    void applyppfee_Click();
    void nofilter_Click();
    void applydiscount_Click();
    void Option1_Click();
    void Option2_Click();
    void Option3_Click();
    void Check1_Click();
    void detailsgrid_DblClick();
    // Button 1 left, 2 right; x and y in twips of the table's cells.
    void detailsgrid_MouseDown(int button, int shift, int x, int y);
    void Inet1_StateChanged(int state);

    // Status panel 1.
    QString statustext() const;
    void setstatustext(const QString& text);
    // A toolbar button by its key.
    QAction* button(const QString& key) const { return m_buttons.value(key); }
    bool downloading() const { return m_downloading; }

    // The transfer control of every page of the download.
    Transfer* Inet1 = nullptr;
    QMenuBar* menubar = nullptr;
    QMenu* smain = nullptr;
    QAction* markunc = nullptr;
    QAction* applyppfee = nullptr;
    QAction* nofilter = nullptr;
    QAction* applydiscount = nullptr;

protected:
    // Form_Unload, whatever way the window closes; refused while a download runs.
    void done(int result) override;

private:
    void Form_Load();
    void Form_Unload();
    void makesetupmenu();
    void downloadcommand();
    void processcommand();
    // "Process" is usable with a payment in the table and a processing run to apply it.
    void enableprocess();
    void setitemsetting(QAction* item, std::int16_t Settings::*setting);

    Grid m_details;
    Grid m_links;
    Grid m_combines;
    QString m_lastpayment;
    bool m_downloading = false;
    bool m_unloaded = false;
    bool m_saveRefused = false; // the Process run told of a save the disk refused
    QLabel* m_panel1 = nullptr;
    QHash<QString, QAction*> m_buttons;
};

// The PayPal command of the main window: the processor, modal, until it closes.
void showpaypalpaymentsform();

} // namespace bm
