/*
 * Pins down the rules for hooks, the slots through which one part of the program calls another. A
 * hook belongs to a group named after its owner, is filled once, and can be filled again only
 * after it was emptied. While empty, a required hook throws HookError, and an optional one does
 * nothing or gives its declared answer. Tests that need empty hooks call resetHooks first.
 */
#include "core/hooks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace bm::hooks_test {
namespace {

// A group of the test's own, with a hook that answers a value and must be filled.
struct AnsweringHooks : HookGroup {
    AnsweringHooks()
        : HookGroup("answering")
    {
    }
    // The base class is complete before this member is built, so the hook can already be given its
    // group through this.
    Hook<int()> height{this, "height", Required};
};

TEST(Hooks, ARequiredHookThatNothingFilledIsAnErrorNamingIt)
{
    resetHooks(); // without this test program's stand-ins
    // A try block is used instead of EXPECT_THROW because the message is checked too: it has to
    // name the hook by owner and name.
    try {
        hooks().mainwindow.endProgram();
        ADD_FAILURE() << "an empty required hook answered";
    } catch (const HookError& e) {
        EXPECT_NE(std::string(e.what()).find("mainwindow.endProgram"), std::string::npos) << e.what();
    }
    // Never a made-up answer, whatever the hook returns.
    const AnsweringHooks answering;
    // The hook returns an int, and a silent 0 would look like a real height.
    EXPECT_THROW(answering.height(), HookError);
}

TEST(Hooks, AnOptionalHookThatNothingFilledDoesNothingOrAnswersItsDeclaredValue)
{
    resetHooks();
    EXPECT_NO_THROW(hooks().invoice.unloadinvoiceform());
    QString item = QStringLiteral("123");
    EXPECT_NO_THROW(hooks().web.readitempage(item));
    EXPECT_FALSE(hooks().mainwindow.iconmissing(QStringLiteral("paid")));
}

TEST(Hooks, AHookIsFilledOnceAndKeepsItsFirstAnswer)
{
    resetHooks();
    int first = 0;
    hooks().invoice.unloadinvoiceform.fill([&] { ++first; });
    EXPECT_THROW(hooks().invoice.unloadinvoiceform.fill([] {}), HookError);
    hooks().invoice.unloadinvoiceform();
    EXPECT_EQ(first, 1);
    // The refused second fill is not counted, and the first function was the one called.
    EXPECT_EQ(hooks().invoice.unloadinvoiceform.fills(), 1);
    EXPECT_THROW(hooks().archive.restoredata.fill(nullptr), HookError) << "a fill with nothing to call";
    EXPECT_FALSE(hooks().archive.restoredata.filled());

    AnsweringHooks answering;
    answering.height.fill([] { return 4000; });
    EXPECT_EQ(answering.height(), 4000);

    // Emptied, a hook may be filled again (the next main window, the next test).
    resetHooks();
    EXPECT_FALSE(hooks().invoice.unloadinvoiceform.filled());
    EXPECT_EQ(hooks().invoice.unloadinvoiceform.fills(), 0);
    // This group was made by the test itself, so it is emptied by its own call.
    answering.clear();
    EXPECT_THROW(answering.height(), HookError);
    hooks().invoice.unloadinvoiceform.fill([] {});
    EXPECT_TRUE(hooks().invoice.unloadinvoiceform.filled());
}

TEST(Hooks, EveryHookIsListedOnceUnderTheSubsystemThatOwnsIt)
{
    std::set<std::string> names;
    std::set<std::string> owners;
    size_t listed = 0;
    for (const HookGroup* group : hooks().groups()) {
        // Inserting into a set reports false for a value it already holds, which is how a repeated
        // owner or hook name is found.
        EXPECT_TRUE(owners.insert(group->owner()).second) << "owner " << group->owner() << " twice";
        EXPECT_FALSE(group->hooks().empty()) << group->owner();
        for (const HookBase* hook : group->hooks()) {
            EXPECT_STREQ(hook->owner(), group->owner());
            EXPECT_TRUE(names.insert(hook->fullName()).second) << hook->fullName() << " listed twice";
            ++listed;
        }
    }
    // The full list and the walk through the groups must agree on the number of hooks.
    EXPECT_EQ(hooks().all().size(), listed);
    // If there were no groups at all, the loop would pass without checking anything. These known
    // names rule that out.
    EXPECT_TRUE(names.count("invoice.unloadinvoiceform"));
    EXPECT_TRUE(names.count("archive.restoredata"));
    EXPECT_TRUE(names.count("mainwindow.endProgram"));
    // Window state is no hook: it lives in the window-state models.
    for (const char* gone : {"mainwindow.browsertext", "mainwindow.setpointer", "mainwindow.decoratefromgrid",
                             "mainwindow.setnodecaption", "mainwindow.enabletoolbar", "mainwindow.showfromgrid",
                             "inventory.inventorygridvisible", "inventory.hideinventorygrid",
                             "archive.archivegridvisible", "mainwindow.screensizetwips",
                             "mainwindow.mainwindowplacement", "mainwindow.mainwindowminimised",
                             "mainwindow.mainwindowinnerwidth", "mainwindow.fromgridheight"})
        EXPECT_FALSE(names.count(gone)) << gone;
}

} // namespace
} // namespace bm::hooks_test
