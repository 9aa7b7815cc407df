#pragma once

#include "ui_showerrorform.h"

#include <QDialog>
#include <QString>

class QLabel;

namespace bm {

// The window that shows the page a sell-form step gave up on, for the seller to read what eBay
// objected to: the browser `WebBrowser1` above the status bar `StatusBar1`, whose panel 1 says
// where to correct the listing. The page is shown with its active content removed (scripts,
// event handlers, frames, objects, meta refreshes), whatever letter case it is written in: it came
// from the web and is shown from disk.
class showerrorform : public QDialog, private Ui::showerrorform
{
    Q_OBJECT

public:
    explicit showerrorform(QWidget* parent = nullptr);
    // Shows the page saved at `path`; a missing file shows an empty page.
    void showpage(const QString& path);
    // What the browser was given to show (the defused page).
    const QString& shownhtml() const { return m_shown; }
    QString panel1() const;

private:
    QLabel* m_panel1 = nullptr;
    QString m_shown;
};

// Shows \Troubleshooting\<file> in `showerrorform`, modally, with its active content removed.
void showtroublepage(const QString& file);

} // namespace bm
