#pragma once

#include "platform/grid.h"

#include "ui_paypalform.h"

#include <QDialog>
#include <QHash>

class QAction;
class QLabel;

namespace bm {

// "Brindlemark Fees Accountant - PayPal Fees": PayPal's history file in a grid (selection totals in
// the status bar) and the monthly PayPal fee report made from it, one file per month.
class paypalform : public QDialog, private Ui::paypalform
{
    Q_OBJECT

public:
    explicit paypalform(QWidget* parent = nullptr);

    Grid& history() { return m_history; }
    Grid& summary() { return m_summary; }
    bool summaryshown() const;
    QString statustext() const;
    QAction* button(const QString& key) const { return m_buttons.value(key); }

    void Toolbar1_ButtonClick(const QString& key);
    void importpaypalcsv();
    void makereports();
    void palgrid_SelChange();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initializepalgrid();
    void initializesummarygrid();
    void setstatustext(const QString& text);

    Grid m_history;
    Grid m_summary;
    QLabel* m_panel1 = nullptr;
    QHash<QString, QAction*> m_buttons;
};

// The main menu's "&PayPal Fees": the window, modal.
void showpaypalfeeform();

} // namespace bm
