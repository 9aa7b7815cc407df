#include "platform/dialogs.h"

#include "platform/eventloop.h"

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

// Each set of buttons with its answers, first button first, and the answer of a box closed without
// a button (Escape, the close box): the one that backs out.
struct MsgButtonSet {
    MsgButtons buttons;
    std::vector<MsgResult> answers;
    MsgResult backOut;
};

const MsgButtonSet& buttonSetOf(MsgButtons buttons)
{
    using R = MsgResult;
    static const MsgButtonSet sets[] = {
        {MsgButtons::OkOnly, {R::Ok}, R::Ok},
        {MsgButtons::OkCancel, {R::Ok, R::Cancel}, R::Cancel},
        {MsgButtons::AbortRetryIgnore, {R::Abort, R::Retry, R::Ignore}, R::Abort},
        {MsgButtons::YesNoCancel, {R::Yes, R::No, R::Cancel}, R::Cancel},
        {MsgButtons::YesNo, {R::Yes, R::No}, R::No},
        {MsgButtons::RetryCancel, {R::Retry, R::Cancel}, R::Cancel},
    };
    for (const MsgButtonSet& set : sets) {
        if (set.buttons == buttons)
            return set;
    }
    return sets[0];
}

QMessageBox::StandardButton standardButtonOf(MsgResult answer)
{
    using B = QMessageBox::StandardButton;
    static const std::pair<MsgResult, B> buttons[] = {
        {MsgResult::Ok, B::Ok},       {MsgResult::Cancel, B::Cancel}, {MsgResult::Abort, B::Abort},
        {MsgResult::Retry, B::Retry}, {MsgResult::Ignore, B::Ignore}, {MsgResult::Yes, B::Yes},
        {MsgResult::No, B::No},
    };
    for (const auto& [result, button] : buttons) {
        if (result == answer)
            return button;
    }
    return B::Ok;
}

QMessageBox::Icon iconOf(MsgIcon icon)
{
    static const std::pair<MsgIcon, QMessageBox::Icon> icons[] = {
        {MsgIcon::Critical, QMessageBox::Critical},
        {MsgIcon::Question, QMessageBox::Question},
        {MsgIcon::Exclamation, QMessageBox::Warning},
        {MsgIcon::Information, QMessageBox::Information},
    };
    for (const auto& [ours, qt] : icons) {
        if (ours == icon)
            return qt;
    }
    return QMessageBox::NoIcon;
}

class QtDialogHost final : public DialogHost
{
public:
    MsgResult message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                      int defaultButton) override
    {
        QMessageBox box(promptParent());
        box.setWindowTitle(shownTitle(title));
        box.setText(text);
        box.setTextFormat(Qt::PlainText); // texts carry buyers' names and page snippets, never markup
        box.setIcon(iconOf(icon));
        const std::vector<MsgResult> answers = msgAnswers(buttons);
        for (const MsgResult answer : answers)
            box.addButton(standardButtonOf(answer));
        const size_t chosen = defaultButton >= 1 && static_cast<size_t>(defaultButton) <= answers.size()
            ? static_cast<size_t>(defaultButton - 1)
            : 0;
        box.setDefaultButton(standardButtonOf(answers[chosen]));
        {
            YieldScope modal;
            box.exec();
        }
        const auto clicked = box.standardButton(box.clickedButton());
        for (const MsgResult answer : answers) {
            if (standardButtonOf(answer) == clicked)
                return answer;
        }
        return msgBackOutAnswer(buttons);
    }

    std::optional<QString> input(const QString& prompt, const QString& title, const QString& preset) override
    {
        bool ok = false;
        YieldScope modal;
        const QString text =
            QInputDialog::getText(promptParent(), shownTitle(title), prompt, QLineEdit::Normal, preset, &ok);
        if (!ok)
            return std::nullopt;
        return text;
    }

    QString openFileName(const QString& title, const QString& folder, const QString& filter) override
    {
        YieldScope modal;
        return QFileDialog::getOpenFileName(promptParent(), title, folder, filter);
    }

    QString saveFileName(const QString& title, const QString& suggested, const QString& filter) override
    {
        YieldScope modal;
        return QFileDialog::getSaveFileName(promptParent(), title, suggested, filter);
    }

    QString folderName(const QString& title, const QString& folder) override
    {
        YieldScope modal;
        return QFileDialog::getExistingDirectory(promptParent(), title, folder);
    }

    std::optional<QColor> color(const QColor& initial, const QString& title) override
    {
        YieldScope modal;
        const QColor chosen = QColorDialog::getColor(initial, promptParent(), title);
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    }

    std::optional<QFont> font(const QFont& initial, const QString& title) override
    {
        bool ok = false;
        YieldScope modal;
        const QFont chosen = QFontDialog::getFont(&ok, initial, promptParent(), title);
        if (!ok)
            return std::nullopt;
        return chosen;
    }

    int exec(QDialog& dialog) override
    {
        YieldScope modal;
        return dialog.exec();
    }
};

DialogHost*& installedHost()
{
    static DialogHost* host = nullptr;
    return host;
}

std::function<QString(const QString&)>& shownTextMask()
{
    static std::function<QString(const QString&)> mask;
    return mask;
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

std::vector<MsgResult> msgAnswers(MsgButtons buttons)
{
    return dialogs_detail::buttonSetOf(buttons).answers;
}

MsgResult msgBackOutAnswer(MsgButtons buttons)
{
    return dialogs_detail::buttonSetOf(buttons).backOut;
}

MessageCounter::MessageCounter()
    : m_inner(dialogs())
{
    m_before = installDialogHost(this);
}

MessageCounter::~MessageCounter()
{
    installDialogHost(m_before);
}

MsgResult MessageCounter::message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                                  int defaultButton)
{
    ++m_messages;
    return m_inner.message(text, title, buttons, icon, defaultButton);
}

std::optional<QString> MessageCounter::input(const QString& prompt, const QString& title, const QString& preset)
{
    return m_inner.input(prompt, title, preset);
}

QString MessageCounter::openFileName(const QString& title, const QString& folder, const QString& filter)
{
    return m_inner.openFileName(title, folder, filter);
}

QString MessageCounter::saveFileName(const QString& title, const QString& suggested, const QString& filter)
{
    return m_inner.saveFileName(title, suggested, filter);
}

QString MessageCounter::folderName(const QString& title, const QString& folder)
{
    return m_inner.folderName(title, folder);
}

std::optional<QColor> MessageCounter::color(const QColor& initial, const QString& title)
{
    return m_inner.color(initial, title);
}

std::optional<QFont> MessageCounter::font(const QFont& initial, const QString& title)
{
    return m_inner.font(initial, title);
}

int MessageCounter::exec(QDialog& dialog)
{
    return m_inner.exec(dialog);
}

void setShownTextMask(std::function<QString(const QString&)> mask)
{
    dialogs_detail::shownTextMask() = std::move(mask);
}

QString maskedForShowing(const QString& text)
{
    const auto& mask = dialogs_detail::shownTextMask();
    return mask ? mask(text) : text;
}

MsgResult msgbox(const QString& text, MsgButtons buttons, const QString& title, MsgIcon icon, int defaultButton)
{
    return dialogs().message(maskedForShowing(text), maskedForShowing(title), buttons, icon, defaultButton);
}

void showErrorBox(int number, const QString& description, const QString& title)
{
    dialogs().message(maskedForShowing(QStringLiteral("Error #") + QString::number(number) + QStringLiteral(" | ")
                                       + description),
                      maskedForShowing(title), MsgButtons::OkOnly, MsgIcon::Critical);
}

void showFailureBox(int number, const QString& description, const QString& title)
{
    msgbox(QStringLiteral("Error #") + QString::number(number) + QStringLiteral(" | ") + description, MsgButtons::OkOnly,
           title, MsgIcon::Exclamation);
}

} // namespace bm
