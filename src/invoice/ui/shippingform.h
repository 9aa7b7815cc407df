#pragma once

#include "ui_shippingform.h"

#include <QDialog>

class QShowEvent;

namespace bm {

// The "Shipping Calculator": an origin and a destination ZIP code, a package size and a weight, put
// into a query of the postal service's postage calculator (shippingcalculator.h), whose answer page
// is shown in the seller's browser while the invoice window is on the screen, else in the main
// window's browser pane. It computes nothing itself. "&CALCULATE" keeps the origin as the seller's
// ZIP code (settings().originzip); "CANCEL", the close box and Escape close it without a query.
class shippingform : public QDialog, private Ui::shippingform
{
    Q_OBJECT

public:
    explicit shippingform(QWidget* parent = nullptr);

    void Form_Load();
    // The origin from the settings and the destination the invoice window handed over
    // (invoiceg().shippingcalczip); done when the window first shows, so that a later activation
    // keeps what the seller typed.
    void Form_Activate();
    void Combo2_Click();
    void Command1_Click();
    void Command2_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The query, opened where the seller sees it.
    void calculate();

    bool m_activated = false;
};

// Shows the calculator modally (the main menu's "&Calculate USPS Shipping Charge", and the invoice
// window's totals with the buyer's ZIP code).
void showshippingform();

} // namespace bm
