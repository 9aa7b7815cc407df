#pragma once

#include "buyers/blockedbidders.h"
#include "platform/grid.h"

#include "ui_blockedbidderform.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QAction;

namespace bm {

// "Blocked Bidders": the seller's blocked-bidder list, edited in place (the reason typed into its
// cell), with the toolbar's Submit, Download, Add User, Help and Close; DEL removes the selected
// users. Modal; the list is written when the window closes.
class blockedbidderform : public QDialog, private Ui::blockedbidderform
{
    Q_OBJECT

public:
    explicit blockedbidderform(QWidget* parent = nullptr);
    ~blockedbidderform() override;

    Grid& list() { return m_grid; }
    GridView& gridview() { return *blockedgrid; }
    // The toolbar's button of a key ("Submit", "Refresh", "Add", "Help", "Close").
    QAction* button(const QString& key) const { return m_buttons.value(key); }
    QString statustext() const;

    void initializetoolbar();
    void Toolbar1_ButtonClick(const QString& key);
    void manualadd();
    void removefromblockedlist();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void setrunning(bool running);

    Grid m_grid;
    QHash<QString, QAction*> m_buttons;
    bool m_running = false;
};

// The window's Download and Submit as the seller starts them: the confirmations asked first, then
// the run, then what it told shown once. Answer how the run ended (Cancelled: the seller said No).
BlockedRun::Ending retrieveBlockedList(Grid& list, bool shown);
BlockedRun::Ending submitBlockedList(Grid& list);

// The main menu's "&Blocked Bidder List": the selected records' user IDs on the clipboard, then the
// window, modal.
void showblockedbidders();

} // namespace bm
