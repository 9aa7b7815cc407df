/*
 * Two mail dialogs: one names the recipient while a letter is being sent, the other lets the
 * seller edit a letter and send or cancel it. The second leaves its outcome in g().dialogcancelled
 * as well as in the dialog result.
 */
#include "buyers/ui/mailforms.h"

#include "core/globals.h"

#include <QAction>

namespace bm {

mailsendform::mailsendform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
}

mailsendform::~mailsendform() = default;

void mailsendform::setrecipient(const QString& userid)
{
    Label1->setText(QStringLiteral("Sending Email to ") + userid + QStringLiteral("..."));
}

QString mailsendform::labeltext() const
{
    return Label1->text();
}

ebayemailform::ebayemailform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    Toolbar1->clear();
    const struct {
        const char* key;
        const char* tip;
    } buttons[] = {{"Send Email", "Send Email"}, {"Cancel", "Do Not Send Email"}};
    // The key is button text, object name and the value Toolbar1_ButtonClick compares, so a
    // changed key must be changed there too.
    for (const auto& b : buttons) {
        QAction* action = Toolbar1->addAction(QString::fromUtf8(b.key));
        action->setObjectName(QString::fromUtf8(b.key));
        action->setToolTip(QString::fromUtf8(b.tip));
        connect(action, &QAction::triggered, this, [this, key = action->objectName()] { Toolbar1_ButtonClick(key); });
    }
}

ebayemailform::~ebayemailform() = default;

void ebayemailform::showletter(const QString& recipient, const QString& subject, const QString& body)
{
    Label2->setText(recipient);
    Text1->setText(subject);
    // Works on a copy, since replace alters the string in place. The box gets bare line feeds, and
    // body() turns them back into CR LF pairs.
    QString shown = body;
    Text2->setPlainText(shown.replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

QString ebayemailform::subject() const
{
    return Text1->text();
}

QString ebayemailform::body() const
{
    return Text2->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void ebayemailform::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("Send Email")) {
        g().dialogcancelled = false;
        accept();
    } else if (key == QLatin1String("Cancel")) {
        reject();
    }
}

// Qt also calls this for the Escape key and the window's close button, so those count as cancelled
// too.
void ebayemailform::reject()
{
    g().dialogcancelled = true;
    QDialog::reject();
}

} // namespace bm
