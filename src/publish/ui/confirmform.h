#pragma once

#include "ui_confirmform.h"

#include <QDialog>
#include <QString>

class QLabel;

namespace bm {

// The confirm window: eBay's review of the prepared listing (\Troubleshooting\Post_Part6.htm, its
// active content removed whatever letter case it is written in), and the toolbar `Toolbar1` with
// "Post Auction", "Preview Page" and "Cancel". It answers through `postconfirmed`: true only after
// the seller confirmed Post. Its place is kept in \Post\Config\confirm.cfg (Top, Left, Width,
// Height in twips), written when it closes in its normal state.
class postconfirmform : public QDialog, private Ui::postconfirmform
{
    Q_OBJECT

public:
    explicit postconfirmform(QWidget* parent = nullptr);
    // Builds the toolbar's three buttons.
    void initialize();
    // Shows the page saved at `path`, defused.
    void showpreview(const QString& path);
    // Fetches eBay's full preview page (`postpreviewurl`) and opens it in the seller's browser.
    void previewpage();
    void Toolbar1_ButtonClick(const QString& key);

    const QString& shownhtml() const { return m_shown; }
    QString panel1() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    // Cancel, the close box and Esc: nothing is posted.
    void reject() override;

private:
    void Form_Load();
    void Form_Unload();

    QLabel* m_panel1 = nullptr;
    QString m_shown;
};

// Shows the confirm window over the page at `path`, modally; true when the seller confirmed Post
// (`postconfirmed`).
bool showconfirmwindow(const QString& path);
// \Post\Config\confirm.cfg.
QString confirmplacefile();

} // namespace bm
