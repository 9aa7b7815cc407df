#pragma once

#include "platform/grid.h"

#include "ui_secondchanceform.h"

#include <QDialog>
#include <QString>

namespace bm {

// "Second Chance Offers": the underbidders of the records selected in the shown folder, retrieved
// from eBay's bid histories ("Retrieve UnderBidders"), and the offers sent to the rows chosen
// ("Send Offers", for the days of "Duration of Offer(s)"). Modal; it refuses to close while a
// retrieval or a sending runs, and "Stop" stops either at its next step.
class secondchanceform : public QDialog, private Ui::secondchanceform
{
    Q_OBJECT

public:
    explicit secondchanceform(QWidget* parent = nullptr);
    ~secondchanceform() override;

    Grid& offers() { return m_grid; }
    GridView& gridview() { return *offersgrid; }
    QString status() const;
    bool offersbusy() const { return m_offersbusy; }

    void initialize();
    void Command1_Click();   // Send Offers
    void Command2_Click();   // Stop
    void Command3_Click();   // Retrieve UnderBidders
    void Command4_Click();   // Help
    void offersgrid_DblClick();
    void makeoffers();

protected:
    void done(int result) override;

private:
    void say(const QString& text);

    Grid m_grid;
    bool m_offersbusy = false;
    // A retrieval or sending runs in this window's handler (also after "Stop" cleared offersbusy,
    // until it reaches its next step).
    bool m_running = false;
};

// The main window's "&Make Second Chance Offers": the window, modal.
void showsecondchanceform();

} // namespace bm
