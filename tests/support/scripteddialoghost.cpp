/*
 * Plays the user for the program's prompts. The expect functions append expectations to a queue,
 * and each prompt method hands its kind, title and text to take(), which logs the prompt and
 * compares it with the front of the queue only. A match is removed and supplies the answer;
 * anything else fails the test and gets a backing-out answer, so the code under test carries on
 * instead of blocking. Hosts nest: each remembers the one it replaced.
 */
#include "support/scripteddialoghost.h"

#include <QDialog>

#include <algorithm>

#include <gtest/gtest.h>

namespace bm::test {
namespace {

QString promptKindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Message:
        return QStringLiteral("message box");
    case PromptKind::Input:
        return QStringLiteral("input box");
    case PromptKind::OpenFile:
        return QStringLiteral("open-file chooser");
    case PromptKind::SaveFile:
        return QStringLiteral("save-file chooser");
    case PromptKind::Folder:
        return QStringLiteral("folder chooser");
    case PromptKind::Color:
        return QStringLiteral("colour chooser");
    case PromptKind::Font:
        return QStringLiteral("font chooser");
    case PromptKind::Dialog:
        return QStringLiteral("window");
    }
    return QStringLiteral("prompt");
}

} // namespace

// The only way to get a partial match, since the constructors give Any or Exact. The comparison is
// case-sensitive: "disk" matches "The disk is full" but not "Disk full".
TextMatch TextMatch::containing(const QString& part)
{
    TextMatch match;
    match.m_text = part;
    match.m_kind = Kind::Contains;
    return match;
}

bool TextMatch::matches(const QString& text) const
{
    switch (m_kind) {
    case Kind::Any:
        return true;
    case Kind::Exact:
        return text == m_text;
    case Kind::Contains:
        return text.contains(m_text);
    }
    return false;
}

QString TextMatch::describe() const
{
    switch (m_kind) {
    case Kind::Any:
        return QStringLiteral("anything");
    case Kind::Exact:
        return QStringLiteral("\"%1\"").arg(m_text);
    case Kind::Contains:
        return QStringLiteral("containing \"%1\"").arg(m_text);
    }
    return QString();
}

// Answer fields stay at their defaults here; each expect function then fills in the one its prompt
// kind reads.
ScriptedDialogHost::Expectation ScriptedDialogHost::expectation(PromptKind kind, const TextMatch& title,
                                                               const TextMatch& text)
{
    Expectation e;
    e.kind = kind;
    e.title = title;
    e.text = text;
    return e;
}

ScriptedDialogHost::ScriptedDialogHost()
    : m_previous(installDialogHost(this))
{
}

// Hosts must be destroyed in the reverse order of their creation, since each puts back the host it
// found. Otherwise a pointer to a host already gone could be installed again.
ScriptedDialogHost::~ScriptedDialogHost()
{
    for (const Expectation& missed : m_queue) {
        ADD_FAILURE() << "Expected " << promptKindName(missed.kind).toStdString() << " was never shown: title "
                      << missed.title.describe().toStdString() << ", text " << missed.text.describe().toStdString();
    }
    installDialogHost(m_previous);
}

ScriptedDialogHost& ScriptedDialogHost::expectMessage(const TextMatch& title, const TextMatch& text, MsgResult answer)
{
    Expectation e = expectation(PromptKind::Message, title, text);
    e.messageAnswer = answer;
    m_queue.push_back(std::move(e));
    return *this;
}

// nullopt is Cancel, while an empty string is an answer of its own: OK pressed on an empty box.
ScriptedDialogHost& ScriptedDialogHost::expectInput(const TextMatch& title, std::optional<QString> answer,
                                                    const TextMatch& prompt)
{
    Expectation e = expectation(PromptKind::Input, title, prompt);
    e.textAnswer = std::move(answer);
    m_queue.push_back(std::move(e));
    return *this;
}

// The chooser's starting folder is not checked, as the text matches anything; a test that cares
// can read it from log().
ScriptedDialogHost& ScriptedDialogHost::expectOpenFile(const QString& answer, const TextMatch& title)
{
    Expectation e = expectation(PromptKind::OpenFile, title, TextMatch());
    e.textAnswer = answer;
    m_queue.push_back(std::move(e));
    return *this;
}

ScriptedDialogHost& ScriptedDialogHost::expectSaveFile(const QString& answer, const TextMatch& title)
{
    Expectation e = expectation(PromptKind::SaveFile, title, TextMatch());
    e.textAnswer = answer;
    m_queue.push_back(std::move(e));
    return *this;
}

ScriptedDialogHost& ScriptedDialogHost::expectFolder(const QString& answer, const TextMatch& title)
{
    Expectation e = expectation(PromptKind::Folder, title, TextMatch());
    e.textAnswer = answer;
    m_queue.push_back(std::move(e));
    return *this;
}

ScriptedDialogHost& ScriptedDialogHost::expectColor(std::optional<QColor> answer, const TextMatch& title)
{
    Expectation e = expectation(PromptKind::Color, title, TextMatch());
    e.colorAnswer = std::move(answer);
    m_queue.push_back(std::move(e));
    return *this;
}

ScriptedDialogHost& ScriptedDialogHost::expectFont(std::optional<QFont> answer, const TextMatch& title)
{
    Expectation e = expectation(PromptKind::Font, title, TextMatch());
    e.fontAnswer = std::move(answer);
    m_queue.push_back(std::move(e));
    return *this;
}

// The object name travels as the text, just as exec() passes it, and the window title is left
// unchecked.
ScriptedDialogHost& ScriptedDialogHost::expectDialog(const QString& objectName, std::function<int(QDialog&)> action)
{
    Expectation e = expectation(PromptKind::Dialog, TextMatch(), TextMatch(objectName));
    e.action = std::move(action);
    m_queue.push_back(std::move(e));
    return *this;
}

// The order is strict: a later expectation is never searched for. With A and B queued, a prompt
// matching B fails and leaves both waiting, so a following A is still met.
std::optional<ScriptedDialogHost::Expectation> ScriptedDialogHost::take(PromptKind kind, const QString& title,
                                                                         const QString& text)
{
    // Logged before matching, so that unexpected prompts appear in the log too.
    m_log.push_back({kind, title, text});
    if (!m_queue.empty()) {
        const Expectation& next = m_queue.front();
        if (next.kind == kind && next.title.matches(title) && next.text.matches(text)) {
            // Taken off the queue before its check runs, so pending() no longer counts it and
            // prompts raised by the check meet the next expectation. `next` refers to the removed
            // element and must not be used from here on.
            Expectation met = std::move(m_queue.front());
            m_queue.pop_front();
            if (met.whenShown)
                met.whenShown();
            return met;
        }
    }
    std::string expected = "nothing more";
    if (!m_queue.empty()) {
        const Expectation& next = m_queue.front();
        expected = (promptKindName(next.kind) + QStringLiteral(" with title ") + next.title.describe() +
                    QStringLiteral(" and text ") + next.text.describe())
                       .toStdString();
    }
    ADD_FAILURE() << "Unexpected " << promptKindName(kind).toStdString() << ": title \"" << title.toStdString()
                  << "\", text \"" << text.toStdString() << "\"; expected " << expected;
    return std::nullopt;
}

// Attaches to the newest expectation, so call it straight after the expect function it belongs to.
// A second call for the same expectation replaces the first check.
ScriptedDialogHost& ScriptedDialogHost::whenShown(std::function<void()> check)
{
    if (m_queue.empty())
        ADD_FAILURE() << "whenShown without an expected prompt";
    else
        m_queue.back().whenShown = std::move(check);
    return *this;
}

MsgResult ScriptedDialogHost::message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon,
                                      int defaultButton)
{
    const auto met = take(PromptKind::Message, title, text);
    // Only message boxes have a default button, so take() does not log it. It is filled in before
    // the early return, so that an unexpected box records it as well.
    m_log.back().defaultButton = defaultButton;
    if (!met)
        return msgBackOutAnswer(buttons);
    // A script that answers Ok to a box without an Ok button fails here, rather than giving the
    // program a result the real box could not return.
    const std::vector<MsgResult> offered = msgAnswers(buttons);
    if (std::find(offered.begin(), offered.end(), met->messageAnswer) == offered.end()) {
        ADD_FAILURE() << "The script answers " << static_cast<int>(met->messageAnswer) << " to the message box \""
                      << text.toStdString() << "\", which has no such button (buttons "
                      << static_cast<int>(buttons) << ")";
        return msgBackOutAnswer(buttons);
    }
    return met->messageAnswer;
}

// The preset is neither checked nor logged. An unexpected prompt and a scripted Cancel both give
// the caller nullopt.
std::optional<QString> ScriptedDialogHost::input(const QString& prompt, const QString& title, const QString&)
{
    const auto met = take(PromptKind::Input, title, prompt);
    if (!met)
        return std::nullopt;
    return met->textAnswer;
}

// The caller gets an empty path both for a scripted Cancel and for an unexpected prompt; only the
// latter fails the test.
QString ScriptedDialogHost::openFileName(const QString& title, const QString& folder, const QString&)
{
    const auto met = take(PromptKind::OpenFile, title, folder);
    return met ? met->textAnswer.value_or(QString()) : QString();
}

QString ScriptedDialogHost::saveFileName(const QString& title, const QString& suggested, const QString&)
{
    const auto met = take(PromptKind::SaveFile, title, suggested);
    return met ? met->textAnswer.value_or(QString()) : QString();
}

QString ScriptedDialogHost::folderName(const QString& title, const QString& folder)
{
    const auto met = take(PromptKind::Folder, title, folder);
    return met ? met->textAnswer.value_or(QString()) : QString();
}

// The initial colour is logged as "#rrggbb", so pure red reads "#ff0000" and any transparency is
// lost.
std::optional<QColor> ScriptedDialogHost::color(const QColor& initial, const QString& title)
{
    const auto met = take(PromptKind::Color, title, initial.name());
    return met ? met->colorAnswer : std::nullopt;
}

std::optional<QFont> ScriptedDialogHost::font(const QFont& initial, const QString& title)
{
    const auto met = take(PromptKind::Font, title, initial.toString());
    return met ? met->fontAnswer : std::nullopt;
}

// No event loop runs here: the action works on the dialog directly and its return value becomes
// the result. Prompts the action causes are answered from the same queue, so their expectations
// must follow this one. An expected window without an action is rejected.
int ScriptedDialogHost::exec(QDialog& dialog)
{
    const auto met = take(PromptKind::Dialog, dialog.windowTitle(), dialog.objectName());
    if (!met || !met->action)
        return QDialog::Rejected;
    const int result = met->action(dialog);
    // Keeps dialog.result() in step with the returned value, for callers that read it afterwards.
    dialog.setResult(result);
    return result;
}

} // namespace bm::test
