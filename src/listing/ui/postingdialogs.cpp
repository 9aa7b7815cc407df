/*
 * Runs the small modal dialogs that ask the seller something on the way to a posting, and the file
 * chooser for templates. For the three dialogs, a free function builds the window on the stack,
 * runs it through dialogs().exec and hands back a plain result, so callers need not touch the
 * window. The convert dialog is read through its getters after it has closed, the preview dialog
 * leaves its choice in the shared `previewchoice`, and the picture dialog answers by its result
 * code.
 */
#include "listing/ui/postingdialogs.h"

#include "core/commandtable.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "listing/listingglobals.h"
#include "listing/postermodel.h"
#include "listing/valuelists.h"
#include "platform/dialogs.h"

namespace bm {

convertform::convertform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    Text1->setText(QStringLiteral("1"));
    // This text stands until an option is clicked. duration() answers the same text after a
    // cancel, so a reader sees the state of an untouched window either way.
    Combo1->setEditText(QStringLiteral("Combo1"));
    connect(Option1, &QRadioButton::clicked, this, [this] { OptionN_Click(1); });
    connect(Option2, &QRadioButton::clicked, this, [this] { OptionN_Click(2); });
    connect(Option3, &QRadioButton::clicked, this, [this] { OptionN_Click(3); });
    connect(Command1, &QPushButton::clicked, this, &convertform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::accept);
    connect(Command3, &QPushButton::clicked, this, &convertform::reject);
}

// Each click rebuilds the list, so a duration typed or picked earlier is lost even when going from
// option 1 to option 2, which share one list.
void convertform::OptionN_Click(int option)
{
    Combo1->clear();
    const bool store = option == 3;
    Combo1->addItems(valuelisttexts(store ? QStringLiteral("duration-Store") : QStringLiteral("duration")));
    Combo1->setEditText(store ? QStringLiteral("30 Days") : QStringLiteral("7 Days"));
}

void convertform::Command1_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/auctionconvert.htm"), QStringLiteral("open"));
}

// The flag comes before the buttons, which keep their state after closing: Option2 checked and
// then Cancel gives 0, not 2.
int convertform::chosenformat() const
{
    if (m_cancelled)
        return 0;
    if (Option1->isChecked())
        return 1;
    if (Option2->isChecked())
        return 2;
    return Option3->isChecked() ? 3 : 0;
}

QString convertform::duration() const
{
    return m_cancelled ? QStringLiteral("Combo1") : Combo1->currentText();
}

QString convertform::factor() const
{
    return m_cancelled ? QStringLiteral("1") : Text1->text();
}

void convertform::reject()
{
    m_cancelled = true;
    QDialog::reject();
}

previewselectform::previewselectform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, [this] {
        listingg().previewchoice = 1;
        accept();
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        listingg().previewchoice = 2;
        accept();
    });
    connect(Command3, &QPushButton::clicked, this, &previewselectform::reject);
}

void previewselectform::reject()
{
    listingg().previewchoice = 0;
    QDialog::reject();
}

showpixform::showpixform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    Image1->setAlignment(Qt::AlignCenter);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

showpixform::~showpixform()
{
    // This runs after "Ok" as well, so `dialogcancelled` can't tell acceptance from refusal;
    // showpicture()'s result does.
    g().dialogcancelled = true;
}

void showpixform::setpicture(const QPixmap& picture)
{
    // Scaled to the label's minimum size, since its real size isn't settled before the dialog is
    // shown. The form must give it a minimum: a 400 by 200 picture in a 100 by 100 label becomes
    // 100 by 50, but an empty size gives no picture.
    Image1->setPixmap(picture.scaled(Image1->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

ConvertChoice showconvertform()
{
    convertform dialog;
    dialogs().exec(dialog);
    return {dialog.chosenformat(), dialog.duration(), dialog.factor()};
}

int showpreviewselectform()
{
    listingg().previewchoice = 0;
    previewselectform dialog;
    dialogs().exec(dialog);
    return listingg().previewchoice;
}

bool showpicture(const QPixmap& picture)
{
    g().dialogcancelled = false;
    // Kept outside the block, whose end destroys the dialog and sets `dialogcancelled` before this
    // function returns.
    bool accepted = false;
    {
        showpixform dialog;
        dialog.setpicture(picture);
        accepted = dialogs().exec(dialog) == QDialog::Accepted;
    }
    return accepted;
}

QString choosetemplatefile()
{
    return dialogs().openFileName(QStringLiteral("Choose Template File"), g().apppath + QStringLiteral("/Post/Templates"),
                                  QStringLiteral("HTML Files (*.htm *.html)"));
}

} // namespace bm
