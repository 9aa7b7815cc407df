#pragma once

#include "platform/dialogs.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace bm::test {

// How an expectation recognises a title or a text: the whole text, a part of it, or anything.
// A plain string converts to an exact match.
class TextMatch
{
public:
    TextMatch() = default; // matches anything
    TextMatch(const QString& exact) : m_text(exact), m_kind(Kind::Exact) {}
    TextMatch(const char* exact) : TextMatch(QString::fromUtf8(exact)) {}

    static TextMatch containing(const QString& part);

    bool matches(const QString& text) const;
    QString describe() const;

private:
    enum class Kind { Any, Exact, Contains };
    QString m_text;
    Kind m_kind = Kind::Any;
};

inline TextMatch containing(const QString& part)
{
    return TextMatch::containing(part);
}

enum class PromptKind { Message, Input, OpenFile, SaveFile, Folder, Color, Font, Dialog };

// One prompt as the code under test showed it. The text is the message or input prompt; for a file
// or folder chooser the folder or suggested name, for a colour or font chooser the initial value,
// and for a window shown through exec() its objectName (the title is its window title).
struct ShownPrompt
{
    PromptKind kind;
    QString title;
    QString text;
    int defaultButton = 0;   // message boxes: which button Enter answers (1 the first)
};

// Answers the program's prompts from a script while it is alive: the constructor installs it, the
// destructor puts the previous host back. Each prompt must match the next expectation in the
// queue; a prompt out of turn or unexpected fails the test (and is answered Cancel / No / empty),
// and so does an expectation still waiting when the host goes away.
class ScriptedDialogHost final : public DialogHost
{
public:
    ScriptedDialogHost();
    ~ScriptedDialogHost() override;
    ScriptedDialogHost(const ScriptedDialogHost&) = delete;
    ScriptedDialogHost& operator=(const ScriptedDialogHost&) = delete;

    ScriptedDialogHost& expectMessage(const TextMatch& title, const TextMatch& text, MsgResult answer);
    // std::nullopt answers as Cancel.
    ScriptedDialogHost& expectInput(const TextMatch& title, std::optional<QString> answer,
                                    const TextMatch& prompt = TextMatch());
    // An empty path answers as Cancel.
    ScriptedDialogHost& expectOpenFile(const QString& answer, const TextMatch& title = TextMatch());
    ScriptedDialogHost& expectSaveFile(const QString& answer, const TextMatch& title = TextMatch());
    ScriptedDialogHost& expectFolder(const QString& answer, const TextMatch& title = TextMatch());
    ScriptedDialogHost& expectColor(std::optional<QColor> answer, const TextMatch& title = TextMatch());
    ScriptedDialogHost& expectFont(std::optional<QFont> answer, const TextMatch& title = TextMatch());
    // The action receives the window instead of the user: it fills in controls, presses buttons and
    // answers what QDialog::exec() would have answered.
    ScriptedDialogHost& expectDialog(const QString& objectName, std::function<int(QDialog&)> action);
    // Runs `check` when the prompt expected last is shown, before it is answered: what the program
    // had done by then.
    ScriptedDialogHost& whenShown(std::function<void()> check);

    // Every prompt shown so far, expected or not, in order.
    const std::vector<ShownPrompt>& log() const { return m_log; }
    // Expectations not yet met.
    int pending() const { return static_cast<int>(m_queue.size()); }

    MsgResult message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon icon,
                      int defaultButton) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& preset) override;
    QString openFileName(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& suggested, const QString& filter) override;
    QString folderName(const QString& title, const QString& folder) override;
    std::optional<QColor> color(const QColor& initial, const QString& title) override;
    std::optional<QFont> font(const QFont& initial, const QString& title) override;
    int exec(QDialog& dialog) override;

private:
    struct Expectation
    {
        PromptKind kind = PromptKind::Message;
        TextMatch title;
        TextMatch text;
        MsgResult messageAnswer = MsgResult::Cancel;
        std::optional<QString> textAnswer;
        std::optional<QColor> colorAnswer;
        std::optional<QFont> fontAnswer;
        std::function<int(QDialog&)> action;
        std::function<void()> whenShown;
    };

    static Expectation expectation(PromptKind kind, const TextMatch& title, const TextMatch& text);
    // Logs the prompt and takes the next expectation when it matches; otherwise fails the test.
    std::optional<Expectation> take(PromptKind kind, const QString& title, const QString& text);

    std::deque<Expectation> m_queue;
    std::vector<ShownPrompt> m_log;
    DialogHost* m_previous = nullptr;
};

} // namespace bm::test
