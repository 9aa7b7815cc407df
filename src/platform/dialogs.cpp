#include "platform/dialogs.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <cstdio>

#include <algorithm>
#include <utility>
#include <vector>

namespace bm {
namespace dialogs_detail {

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

DialogHost*& installedHost()
{
    static DialogHost* host = nullptr;
    return host;
}

DialogHost*& defaultHost()
{
    static DialogHost* host = nullptr;
    return host;
}

// Where no host of the windows was put in place (a program without windows): nothing is shown, a box
// gets the answer that backs out, and what it said goes to the error output so that it is not lost.
MsgResult unattendedAnswer(const QString& title, MsgButtons buttons)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(title));
    return msgBackOutAnswer(buttons);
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
    if (DialogHost* given = dialogs_detail::defaultHost())
        return *given;
    static UnattendedDialogHost unattended(&dialogs_detail::unattendedAnswer);
    return unattended;
}

void setDefaultDialogHost(DialogHost* host)
{
    dialogs_detail::defaultHost() = host;
}

DialogHost* installDialogHost(DialogHost* host)
{
    return std::exchange(dialogs_detail::installedHost(), host);
}

int titlebarwidth(const QString& title)
{
    // The window system's title font is not known here: the application's, bold and a point larger,
    // stands in, with room for the window's icon and its close button beside the title.
    QFont font = QGuiApplication::font();
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 1);
    constexpr int kButtonsAndIcon = 100;
    return QFontMetrics(font).horizontalAdvance(title) + kButtonsAndIcon;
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
