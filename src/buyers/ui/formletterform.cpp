#include "buyers/ui/formletterform.h"

#include "buyers/formletterrows.h"
#include "core/formletters.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "dialogs/iconchoice.h"
#include "dialogs/ui/imagelist.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "platform/windowplace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalBlocker>
#include <QWindow>

#include <stdexcept>

namespace bm {
namespace formletterform_detail {

QPointer<formletterform>& instance()
{
    static QPointer<formletterform> form;
    return form;
}

// "Error #" number " | " description, exclamation icon, the operation's title.
void errorbox(int number, const QString& description, const QString& title)
{
    msgbox(QStringLiteral("Error #%1 | ").arg(number) + description, MsgButtons::OkOnly, title, MsgIcon::Exclamation);
}

bool yes(const QString& question, const QString& title)
{
    return msgbox(question, MsgButtons::YesNo, title, MsgIcon::Question) == MsgResult::Yes;
}

} // namespace formletterform_detail

namespace ffd = formletterform_detail;

formletterform::formletterform(QWidget* parent)
    : QMainWindow(parent)
{
    setupUi(this);
    // The picture is hidden while "No Icon" is ticked; its place stays, so nothing else moves.
    QSizePolicy keep = Image1->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Image1->setSizePolicy(keep);
    // Only a choice from the list opens another letter. The box would also choose the entry that
    // matches what was typed, on Enter or when it is left: a title typed to rename the letter would
    // open that letter over what the seller typed.
    disconnect(Combo1->lineEdit(), &QLineEdit::editingFinished, Combo1, nullptr);
    disconnect(Combo1->lineEdit(), &QLineEdit::returnPressed, Combo1, nullptr);
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    // No completion: the box's own rule keeps only what leads to an entry.
    Combo2->setCompleter(nullptr);
    connect(Combo2, &QComboBox::editTextChanged, this, [this] { Combo2_Change(); });
    connect(Combo2->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // A status typed only in part is no status: it goes when the seller leaves the box.
        if (Combo2->findText(Combo2->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            Combo2->setEditText(QString());
    });
    connect(Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    connect(Image1, &QToolButton::clicked, this, [this] { Image1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(addformletter, &QAction::triggered, this, [this] { addformletter_Click(); });
    connect(filesaveformletter, &QAction::triggered, this, [this] { filesaveformletter_Click(); });
    connect(deleteformletter, &QAction::triggered, this, [this] { deleteformletter_Click(); });
    connect(fileclose, &QAction::triggered, this, [this] { fileclose_Click(); });
    connect(helpcontents, &QAction::triggered, this, [this] { Command1_Click(); });
    for (const FormLetterCodeItem& code : formlettercodes()) {
        if (auto* item = findChild<QAction*>(QString::fromUtf8(code.name)))
            connect(item, &QAction::triggered, this, [this, name = item->objectName()] { insertcode(name); });
    }
    // The Insert menu types into the box that had the focus before the menu took it. A focus that a
    // menu moves (the menu bar giving it back where it took it from) is not the seller's choice.
    for (QWidget* box : {static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Combo1->lineEdit()),
                         static_cast<QWidget*>(Text3), static_cast<QWidget*>(Text1)})
        box->installEventFilter(this);
    m_lastbox = Text1;
    // The window system says which window had the focus before this one gets it back.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (now && now == windowHandle())
            return;
        m_frombox = false;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (now && top->windowHandle() == now)
                m_frombox = qobject_cast<QDialog*>(top) != nullptr || top->windowType() == Qt::Popup;
        }
    });
}

formletterform::~formletterform() = default;

bool formletterform::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::MenuBarFocusReason && reason != Qt::PopupFocusReason)
            m_lastbox = watched == Combo1 ? static_cast<QWidget*>(Combo1->lineEdit()) : static_cast<QWidget*>(watched);
    }
    return QMainWindow::eventFilter(watched, event);
}

void formletterform::showletter(const QStringList& titles, const QStringList& statuses, const QString& title,
                                int statusIndex, const QString& body, const QString& subject)
{
    const QSignalBlocker quietTitles(Combo1);
    const QSignalBlocker quietStatuses(Combo2);
    Combo1->clear();
    Combo1->addItems(titles);
    Combo1->setEditText(title);
    Combo2->clear();
    Combo2->addItems(statuses);
    Combo2->setCurrentIndex(statusIndex);
    if (statusIndex < 0)
        Combo2->setEditText(QString());
    Text1->setPlainText(QString(body).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    Text3->setText(subject);
    m_newletter = false;
    m_currentrow = letterrow(brindgrid(), title);
}

// ---- the letter shown ------------------------------------------------------------------------------

void formletterform::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Coming back from one of its own boxes (a question, a refusal, the file chooser) or menus is no
    // new activation: the editor would take back the icon just chosen and the focus just given.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_frombox)
        Form_Activate();
}

void formletterform::Form_Activate()
{
    if (isMinimized())
        showNormal();
    try {
        // A new letter names no row yet: nothing is looked up, so that no other row becomes the one
        // Save stores.
        if (!m_newletter) {
            const Grid& table = brindgrid();
            const int row = letterrow(table, Combo1->currentText());
            if (row >= 0) {
                m_currentrow = row;
                const QString key = table.TextMatrix(row, 3).trimmed();
                if (key.isEmpty()) {
                    setnoicon(true);
                    clearpicture();
                    m_iconkey.clear();
                } else {
                    showicon(key);
                    m_iconkey = key;
                }
            }
        }
    } catch (const std::exception& e) {
        ffd::errorbox(35601, QString::fromUtf8(e.what()), QStringLiteral("Error Activating Formletter Editor"));
    }
    Text1->setFocus();
}

void formletterform::Combo1_Click()
{
    m_newletter = false;
    try {
        const Grid& table = brindgrid();
        QString title = Combo1->currentText();
        const int row = letterrow(table, title);
        if (row < 0)
            return;
        const int entry = Combo2->findText(table.TextMatrix(row, 1), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (entry >= 0)
            Combo2->setCurrentIndex(entry);
        Text3->setText(table.TextMatrix(row, 2));
        QString key = table.TextMatrix(row, 3).toLower();
        if (!iconfileexists(key)) {
            key = QStringLiteral("address");
            setnoicon(true);
        } else {
            setnoicon(false);
        }
        if (!key.trimmed().isEmpty())
            showicon(key);
        m_iconkey = key;
        m_currentrow = row;
        Text1->setPlainText(readformletter(title).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        Text1->setFocus();
    } catch (const TableFileError& e) {
        msgbox(QStringLiteral("Error #75 | ") + e.message());
    } catch (const std::exception& e) {
        msgbox(QStringLiteral("Error #35601 | ") + QString::fromUtf8(e.what()));
    }
}

void formletterform::Combo2_Change()
{
    const QString typed = Combo2->currentText();
    for (int i = 0; i < Combo2->count(); ++i) {
        // What the seller types stays while it is still on its way to an entry.
        if (Combo2->itemText(i).startsWith(typed))
            return;
    }
    const QSignalBlocker quiet(Combo2);
    Combo2->setEditText(QString());
}

// ---- the icon ------------------------------------------------------------------------------------------

void formletterform::showicon(const QString& key)
{
    if (hooks().mainwindow.iconmissing(key))
        throw std::out_of_range("Element not found");
    Image1->setIcon(pictureLists().ImageList1.icon(key));
    const qsizetype at = treePictureKeys().indexOf(key);
    m_iconindex = at >= 0 ? static_cast<int>(at) + 1 : 1;
}

void formletterform::clearpicture()
{
    Image1->setIcon(QIcon());
}

void formletterform::setnoicon(bool on)
{
    // Set from here as by the seller's click: Check1_Click runs when the value changes.
    Check1->setChecked(on);
}

QString formletterform::chosenicon() const
{
    const QStringList keys = treePictureKeys();
    return keys.value(std::max(m_iconindex, 1) - 1);
}

void formletterform::Check1_Click()
{
    try {
        if (Check1->isChecked()) {
            clearpicture();
            Image1->setVisible(false);
            return;
        }
        if (m_iconindex == 0)
            m_iconindex = 1;
        m_iconkey = chosenicon();
        if (!m_iconkey.isEmpty())
            Image1->setIcon(pictureLists().ImageList1.icon(m_iconkey));
        Image1->setVisible(true);
    } catch (const std::exception& e) {
        ffd::errorbox(35601, QString::fromUtf8(e.what()), QStringLiteral("Error with Icon Image Selection"));
    }
}

void formletterform::Image1_Click()
{
    m_iconkey = geticon();
}

QString formletterform::geticon()
{
    const std::optional<IconChoice> chosen = chooseicon(QStringLiteral("Choose Icon for this Formletter"));
    if (!chosen)
        return m_iconkey;
    if (!chosen->inIconFolder) {
        setnoicon(true);
        return chosen->key;
    }
    try {
        setnoicon(false);
        showicon(chosen->key);
    } catch (const std::exception& e) {
        // An icon put into \Icons after the start is not in the icon list yet; the key stays chosen.
        ffd::errorbox(35601, QString::fromUtf8(e.what()), QStringLiteral("Bad Icon File. Try Another"));
    }
    return chosen->key;
}

// ---- the Insert menu ----------------------------------------------------------------------------------

void formletterform::insertcode(const QString& item)
{
    for (const FormLetterCodeItem& code : formlettercodes()) {
        if (item != QLatin1String(code.name))
            continue;
        const QString typed = QString::fromUtf8(code.code);
        QWidget* box = m_lastbox ? m_lastbox.data() : Text1;
        if (auto* line = qobject_cast<QLineEdit*>(box)) {
            // A one-line box takes no line break.
            line->insert(typed);
        } else {
            Text1->insertPlainText(code.ownLine ? QLatin1Char('\n') + typed + QLatin1Char('\n') : typed);
        }
        box->setFocus();
        return;
    }
}

// ---- storing ------------------------------------------------------------------------------------------

void formletterform::addformletter_Click()
{
    try {
        Combo1->setEditText(QString());
        Text1->clear();
        Combo2->setEditText(QString());
        Text3->clear();
        m_newletter = true;
        setnoicon(false);
        Image1->setVisible(true);
        if (m_iconindex == 0)
            m_iconindex = 1;
        m_iconkey = chosenicon();
        if (!m_iconkey.isEmpty())
            Image1->setIcon(pictureLists().ImageList1.icon(m_iconkey));
    } catch (const std::exception&) {
        // The steps that fail are passed over.
    }
    msgbox(QString(47, QLatin1Char(' ')) + QStringLiteral("Enter the Title of this Formletter\r\n")
               + QStringLiteral("Optionally Select a Status which will be Updated to whenever you Send this Formletter.\r\n")
               + QStringLiteral("Optionally Select an Icon to be Displayed by this Formletter by Clicking on the Icon to "
                                "Cycle through list or Check the No Icon to display no Icon for this Formletter and "
                                "Status.\r\n")
               + QStringLiteral("Finally, enter the Body of the Formletter. Use the Insert Menu to Insert Formletter Codes"),
           MsgButtons::OkOnly, QStringLiteral("Creating a New Formletter"), MsgIcon::Information);
    Combo1->setFocus();
}

bool formletterform::formletterexists(const QString& title)
{
    const Grid& table = brindgrid();
    const int row = m_newletter ? -1 : m_currentrow;
    const QString failed = m_newletter ? QStringLiteral("Add New FormLetter Failed") : QStringLiteral("Save Changes Failed");
    switch (titlerefusal(table, title, row)) {
    case TitleRefusal::None:
    case TitleRefusal::Missing:
        return false;
    case TitleRefusal::Exists:
        msgbox(QStringLiteral("A FormLetter by That Title Already Exists!"), MsgButtons::OkOnly, failed,
               MsgIcon::Exclamation);
        return true;
    case TitleRefusal::SharesFile:
        msgbox(QStringLiteral("\"%1\" would share its body file with the FormLetter \"%2\". Choose another Title.")
                   .arg(title.trimmed(), titlesharingfile(table, title, row)),
               MsgButtons::OkOnly, failed, MsgIcon::Exclamation);
        return true;
    }
    return false;
}

bool formletterform::addnewformletter()
{
    const QString title = Combo1->currentText();
    if (title.trimmed().isEmpty()) {
        msgbox(QStringLiteral("You Must Enter a Title for this Formletter"), MsgButtons::OkOnly,
               QStringLiteral("FormLetter Title Missing"), MsgIcon::Exclamation);
        Combo1->setFocus();
        return false;
    }
    if (Text3->text().trimmed().isEmpty()) {
        msgbox(QStringLiteral("You Must Enter a Subject Line for this Formletter"), MsgButtons::OkOnly,
               QStringLiteral("FormLetter Title Missing"), MsgIcon::Exclamation);
        Text3->setFocus();
        return false;
    }
    if (formletterexists(title)) {
        Combo1->setFocus();
        return false;
    }
    if (!ffd::yes(QStringLiteral("Add \"") + title + QStringLiteral("\" Formletter ?"),
                  QStringLiteral("Confirm Add New FormLetter")))
        return true;
    // The body first: a letter whose file could not be written is not stored, rather than stored
    // without its body.
    writeformletter(title.trimmed(), trimBlanks(Text1->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"))));
    Grid& table = brindgrid();
    addletterrow(table, title, Combo2->currentText(), Text3->text(), Check1->isChecked() ? QString() : chosenicon());
    m_currentrow = table.Rows() - 1;
    m_newletter = false;
    reloadfoldersetup();
    storedone();
    return true;
}

void formletterform::savecurrentrow()
{
    Grid& table = brindgrid();
    const QString title = Combo1->currentText();
    if (m_currentrow < 0 || m_currentrow >= table.Rows())
        throw std::out_of_range("No form letter is shown");
    // A new title renames the letter: it must be free, and its body file must be its own.
    if (title.trimmed() != table.TextMatrix(m_currentrow, 0).trimmed()) {
        if (title.trimmed().isEmpty()) {
            msgbox(QStringLiteral("You Must Enter a Title for this Formletter"), MsgButtons::OkOnly,
                   QStringLiteral("FormLetter Title Missing"), MsgIcon::Exclamation);
            Combo1->setFocus();
            return;
        }
        if (formletterexists(title)) {
            Combo1->setFocus();
            return;
        }
    }
    if (!ffd::yes(QStringLiteral("Save Changes to ") + title + QStringLiteral(" Form Letter ?"),
                  QStringLiteral("Confirm Save Changes"))) {
        close();
        return;
    }
    // The body first, as for a new letter: a rename whose file could not be written keeps the old
    // title and with it the old body.
    writeformletter(title.trimmed(), Text1->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    storeletterrow(table, m_currentrow, title, Combo2->currentText(), Text3->text(),
                   Check1->isChecked() ? QString() : m_iconkey);
    reloadfoldersetup();
    storedone();
}

void formletterform::filesaveformletter_Click()
{
    try {
        if (m_newletter) {
            if (addnewformletter())
                close();
        } else
            savecurrentrow();
    } catch (const TableFileError& e) {
        ffd::errorbox(75, e.message(), QStringLiteral("Error Saving Changes"));
    } catch (const std::exception& e) {
        ffd::errorbox(35601, QString::fromUtf8(e.what()), QStringLiteral("Error Saving Changes"));
    }
}

void formletterform::storedone()
{
    windowstate().tree.setExpanded(QStringLiteral("Form Letters"), true);
    close();
}

void formletterform::deleteformletter_Click()
{
    const QString title = Combo1->currentText();
    if (!ffd::yes(QStringLiteral("Delete ") + title + QStringLiteral(" Form Letter ?"),
                  QStringLiteral("Confirm Delete Formletter")))
        return;
    // A letter not stored yet has no row: deleting it only drops what was typed.
    if (m_newletter) {
        close();
        return;
    }
    try {
        Grid& table = brindgrid();
        if (m_currentrow < 0 || m_currentrow >= table.Rows())
            throw std::out_of_range("No form letter is shown");
        const QString status = Combo2->currentText();
        const bool deletestatus =
            !status.isEmpty()
            && ffd::yes(QStringLiteral("Delete ") + status + QStringLiteral(" Status ?"), QStringLiteral("Confirm Delete Status"));
        deleteletterrow(table, m_currentrow, status, deletestatus);
        m_currentrow = -1;
        reloadfoldersetup();
        storedone();
    } catch (const TableFileError& e) {
        ffd::errorbox(75, e.message(), QStringLiteral("Error Saving Changes"));
    } catch (const std::exception& e) {
        ffd::errorbox(35601, QString::fromUtf8(e.what()), QStringLiteral("Error Saving Changes"));
    }
}

void formletterform::fileclose_Click()
{
    close();
}

void formletterform::Command1_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/formletter.htm"), QStringLiteral("open"));
}

void formletterform::closeEvent(QCloseEvent* event)
{
    m_newletter = false;
    QMainWindow::closeEvent(event);
    // The editor goes with its window: the next opening makes a fresh one, also while this one
    // waits to be deleted.
    if (ffd::instance() == this)
        ffd::instance() = nullptr;
    deleteLater();
}

// ---- the one editor -----------------------------------------------------------------------------------

void showformletterform(const QStringList& titles, const QStringList& statuses, const QString& title, int statusIndex,
                        const QString& body, const QString& subject)
{
    QPointer<formletterform>& form = ffd::instance();
    if (!form) {
        form = new formletterform;
        // Over the window it was opened from, whole on its screen: the window system would put it
        // wherever there is room, at 1280x800 partly below the screen's edge.
        QRect wanted(QPoint(), form->size());
        const QWidget* opener = QApplication::activeWindow();
        const QRect over = opener ? opener->frameGeometry() : screenareafor(wanted);
        wanted.moveCenter(over.center());
        placewindow(*form, wanted);
    }
    form->showletter(titles, statuses, title, statusIndex, body, subject);
    form->show();
    form->raise();
    form->activateWindow();
    form->Form_Activate();
}

formletterform* formletterformloaded()
{
    return ffd::instance().data();
}

void unloadformletterform()
{
    if (formletterform* form = ffd::instance())
        form->close();
}

} // namespace bm
