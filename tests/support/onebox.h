#pragma once

#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"

#include "platform/savefile.h"

#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace bm::test {

// A failure injected into a command, in force while the guard lives.
using FailureGuard = std::shared_ptr<void>;

// A guard that undoes `off` when it goes.
inline FailureGuard whileInForce(const std::function<void()>& on, std::function<void()> off)
{
    on();
    return FailureGuard(nullptr, [off = std::move(off)](void*) { off(); });
}

// Every save's `step` fails with `error` (the disk full unless said): Write hits every save and
// every append of a journal, Rename the whole-file saves and the store's commit only.
inline FailureGuard failingSaves(SaveStep step, int error = ENOSPC)
{
    return whileInForce([step, error] { setSaveStepFailureForTests([step, error](SaveStep s) { return s == step ? error : 0; }); },
                        [] { setSaveStepFailureForTests({}); });
}

// The file cannot be read (a permission problem, for real even as root).
inline FailureGuard unreadable(const QString& path)
{
    return std::make_shared<UnreadableFile>(path);
}

// One command run under one failure: exactly one box must come of it, the one that says what the
// seller can do. `asksFirst` scripts the questions the command asks before its run (its
// confirmation), `thenAsks` the question the box leads to (the backup's restore); any other prompt,
// a second box above all, fails the row under the strict host.
struct OneBoxRow {
    const char* name;
    std::function<void()> arrange;
    std::function<void(ScriptedDialogHost&)> asksFirst;
    std::function<FailureGuard()> fail;
    std::function<void()> command;
    TextMatch title;
    TextMatch text;
    std::function<void(ScriptedDialogHost&)> thenAsks;
    // The failure stays in force until the command ends, as a full disk stays full: a second box the
    // same failure causes later in the command is seen (and fails the row).
    bool staysUntilTheEnd = false;
};

// The failure holds from the command's start until its box shows (until the command ends for a row
// that `staysUntilTheEnd`): what the command does after the box (a window saving its settings as it
// closes) meets a disk that works again.
inline void runOneBoxRow(const OneBoxRow& row)
{
    SCOPED_TRACE(row.name);
    if (row.arrange)
        row.arrange();
    ScriptedDialogHost host;
    if (row.asksFirst)
        row.asksFirst(host);
    FailureGuard failure = row.fail();
    host.expectMessage(row.title, row.text, MsgResult::Ok).whenShown([&failure, &row] {
        if (!row.staysUntilTheEnd)
            failure.reset();
    });
    if (row.thenAsks)
        row.thenAsks(host);
    row.command();
    failure.reset();
    EXPECT_EQ(host.pending(), 0) << "not every box and question expected was shown";
}

} // namespace bm::test
