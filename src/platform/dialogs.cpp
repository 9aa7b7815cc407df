#include "platform/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace bm {
namespace dialogs_detail {

// Prompts belong to whatever window is in front, so they stay on top of it and modal to it.
QWidget* promptParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QString shownTitle(const QString& title)
{
    return title.isEmpty() ? QApplication::applicationName() : title;
}

std::vector<std::pair<QMessageBox::StandardButton, MsgResult>> buttonsOf(MsgButtons buttons)
{
    using B = QMessageBox::StandardButton;
    switch (buttons) {
    case MsgButtons::OkOnly:
        return {{B::Ok, MsgResult::Ok}};
    case MsgButtons::OkCancel:
        return {{B::Ok, MsgResult::Ok}, {B::Cancel, MsgResult::Cancel}};
    case MsgButtons::AbortRetryIgnore:
        return {{B::Abort, MsgResult::Abort}, {B::Retry, MsgResult::Retry}, {B::Ignore, MsgResult::Ignore}};
    case MsgButtons::YesNoCancel:
        return {{B::Yes, MsgResult::Yes}, {B::No, MsgResult::No}, {B::Cancel, MsgResult::Cancel}};
    case MsgButtons::YesNo:
        return {{B::Yes, MsgResult::Yes}, {B::No, MsgResult::No}};
    case MsgButtons::RetryCancel:
        return {{B::Retry, MsgResult::Retry}, {B::Cancel, MsgResult::Cancel}};
    }
    return {{B::Ok, MsgResult::Ok}};
}

// Closing the box without a button (Escape, the close box) counts as the answer that backs out.
MsgResult backOutAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OkOnly:
        return MsgResult::Ok;
    case MsgButtons::AbortRetryIgnore:
        return MsgResult::Abort;
    case MsgButtons::YesNo:
        return MsgResult::No;
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel:
        return MsgResult::Cancel;
    }
    return MsgResult::Cancel;
}

QMessageBox::Icon iconOf(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

class QtDialogHost final : public DialogHost
{
public:
    MsgResult message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon) override
    {
        QMessageBox box(promptParent());
        box.setWindowTitle(shownTitle(title));
        box.setText(text);
        box.setTextFormat(Qt::PlainText); // texts carry buyers' names and page snippets, never markup
        box.setIcon(iconOf(icon));
        const auto answers = buttonsOf(buttons);
        for (const auto& answer : answers)
            box.addButton(answer.first);
        // The first button is the default, so Enter answers as it always has.
        box.setDefaultButton(answers.front().first);
        box.exec();
        const auto clicked = box.standardButton(box.clickedButton());
        for (const auto& answer : answers) {
            if (answer.first == clicked)
                return answer.second;
        }
        return backOutAnswer(buttons);
    }

    std::optional<QString> input(const QString& prompt, const QString& title, const QString& preset) override
    {
        bool ok = false;
        const QString text =
            QInputDialog::getText(promptParent(), shownTitle(title), prompt, QLineEdit::Normal, preset, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    }

    QString openFileName(const QString& title, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(promptParent(), title, folder, filter);
    }

    QString saveFileName(const QString& title, const QString& suggested, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(promptParent(), title, suggested, filter);
    }

    QString folderName(const QString& title, const QString& folder) override
    {
        return QFileDialog::getExistingDirectory(promptParent(), title, folder);
    }

    std::optional<QColor> color(const QColor& initial, const QString& title) override
    {
        const QColor chosen = QColorDialog::getColor(initial, promptParent(), title);
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    }

    std::optional<QFont> font(const QFont& initial, const QString& title) override
    {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, initial, promptParent(), title);
        if (!ok)
            return std::nullopt;
        return chosen;
    }

    int exec(QDialog& dialog) override { return dialog.exec(); }
};

DialogHost*& installedHost()
{
    static DialogHost* host = nullptr;
    return host;
}

} // namespace dialogs_detail

DialogHost& dialogs()
{
    if (DialogHost* host = dialogs_detail::installedHost())
        return *host;
    static dialogs_detail::QtDialogHost real;
    return real;
}

DialogHost* installDialogHost(DialogHost* host)
{
    return std::exchange(dialogs_detail::installedHost(), host);
}

MsgResult msgbox(const QString& text, MsgButtons buttons, const QString& title, MsgIcon icon)
{
    return dialogs().message(text, title, buttons, icon);
}

void showErrorBox(int number, const QString& description, const QString& title)
{
    dialogs().message(QStringLiteral("Error #") + QString::number(number) + QStringLiteral(" | ") + description, title,
                      MsgButtons::OkOnly, MsgIcon::Critical);
}

} // namespace bm
