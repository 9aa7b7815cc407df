/*
 * Drives EffectJournal through two codecs over one small entry type, a log appended line by line
 * and a table whose entries are replaced by key, and reads the results back from disk. Both codecs
 * write a state as its enum number, so planted files and recorded entries share one notation.
 * Static assertions check at compile time which codecs the EffectCodec concept accepts. The
 * fixture must set the application folder first, because the paths of the journals are built from
 * it at each call.
 */
#include "core/outsideeffects.h"

#include "core/appfolders.h"
#include "core/globals.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace bm {
namespace {

// A request to a service and where it stands: enough of an entry to drive the journal.
struct Effect {
    QString key;
    EffectState state = EffectState::Planned;
    bool operator==(const Effect&) const = default;
};

// The number written here is what effectOf casts back, so a state survives the trip through either
// file: Sent is written as "1", Confirmed as "2".
QString stateText(EffectState s)
{
    return QString::number(static_cast<int>(s));
}

Effect effectOf(const QString& key, const QString& state)
{
    // toInt gives 0 for text that is no number, and the cast checks no range, so a malformed state
    // raises no error here.
    return {key, static_cast<EffectState>(state.toInt())};
}

struct LogCodec {
    using Entry = Effect;
    static constexpr EffectFile kFile = EffectFile::AppendedLog;
    static QString key(const Entry& e) { return e.key; }
    static EffectState state(const Entry& e) { return e.state; }
    // A single space parts key and state, so {"b", Sent} becomes "b 1". A key with a space in it
    // would give three parts and be dropped by parse.
    static QByteArray line(const Entry& e) { return (e.key + QLatin1Char(' ') + stateText(e.state)).toUtf8() + '\n'; }
    static std::vector<Entry> parse(const QByteArray& bytes)
    {
        std::vector<Entry> out;
        for (const QByteArray& l : bytes.split('\n')) {
            const QList<QByteArray> parts = l.split(' ');
            // The empty piece after the last newline splits into one part and is left out. An
            // entry with an empty key, " 1", still gives two parts and is read.
            if (parts.size() == 2)
                out.push_back(effectOf(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1])));
        }
        return out;
    }
};

// What happens to a foreign file is a template parameter, so the tests can open the same path
// under either policy with otherwise equal codecs.
template <DamagedJournal damaged>
struct TableCodec {
    using Entry = Effect;
    static constexpr EffectFile kFile = EffectFile::Table;
    static constexpr DamagedJournal kDamaged = damaged;
    static QString key(const Entry& e) { return e.key; }
    static EffectState state(const Entry& e) { return e.state; }
    static QStringList columns() { return {QStringLiteral("Key"), QStringLiteral("State")}; }
    static QStringList cells(const Entry& e) { return {e.key, stateText(e.state)}; }
    // Cells are read by position, so their order here must match that of columns() and cells().
    static Entry entry(const QStringList& cells) { return effectOf(cells.at(0), cells.at(1)); }
};

// The codec contract refuses, at the journal that names it, a codec short of what its file's kind
// reads and writes.
struct LogCodecWithoutParse : LogCodec {
    // Declaring the name again hides the inherited parse, so the concept finds only the deleted
    // one.
    static void parse() = delete;
};
struct LogCodecKeyedByNumber : LogCodec {
    static int key(const Entry&) { return 0; }
};
// Written out rather than derived from TableCodec, which would hand down the very kDamaged that
// has to be absent.
struct TableCodecWithoutDamaged {
    using Entry = Effect;
    static constexpr EffectFile kFile = EffectFile::Table;
    static QString key(const Entry& e) { return e.key; }
    static EffectState state(const Entry& e) { return e.state; }
    static QStringList columns() { return {}; }
    static QStringList cells(const Entry&) { return {}; }
    static Entry entry(const QStringList&) { return {}; }
};
// A log's codec said to be a table's.
struct TableKindWithLogCodec : LogCodec {
    // Only the kind changes; the inherited members are still line and parse, not columns, cells
    // and entry.
    static constexpr EffectFile kFile = EffectFile::Table;
};
static_assert(EffectCodec<LogCodec> && EffectCodec<TableCodec<DamagedJournal::Refused>>);
static_assert(!EffectCodec<LogCodecWithoutParse>, "a log codec reads its lines back");
static_assert(!EffectCodec<LogCodecKeyedByNumber>, "a key is a text");
static_assert(!EffectCodec<TableCodecWithoutDamaged>, "a table codec says what a foreign file becomes");
static_assert(!EffectCodec<TableKindWithLogCodec>, "a table codec has columns, cells and entries");

class OutsideEffects : public ::testing::Test
{
protected:
    // The test's own application folder: with none, the journal's folder would be made at the
    // file system's root.
    void SetUp() override
    {
        g().apppath = applicationfolder();
        ASSERT_FALSE(g().apppath.isEmpty());
    }
    static QString folder() { return g().apppath + QStringLiteral("/Effects"); }
    static QString path() { return folder() + QStringLiteral("/journal"); }
};

TEST_F(OutsideEffects, TheRecoveryReturnsWhatWasSentAndNeverConfirmedOfEachKey)
{
    EffectJournal<LogCodec> journal(path());
    // The last state of a key decides: "a" is sent, then confirmed, and drops out, while "d" is
    // confirmed, then sent again, and counts as unsettled. "c" was only planned.
    for (const Effect& e : {Effect{"a", EffectState::Sent}, Effect{"b", EffectState::Sent}, Effect{"a", EffectState::Confirmed},
                            Effect{"c", EffectState::Planned}, Effect{"d", EffectState::Confirmed}, Effect{"d", EffectState::Sent}})
        journal.record(e);
    EXPECT_EQ(journal.unsettled(), (std::vector<Effect>{{"b", EffectState::Sent}, {"d", EffectState::Sent}}));
    EXPECT_EQ(journal.find("a"), (Effect{"a", EffectState::Confirmed}));
    EXPECT_FALSE(journal.find("x"));
}

TEST_F(OutsideEffects, AnEmptyKeyMatchesNoOtherEntry)
{
    EffectJournal<TableCodec<DamagedJournal::Refused>> table(path());
    table.record({"", EffectState::Sent});
    table.record({"", EffectState::Confirmed});
    EXPECT_EQ(table.entries().size(), 2u) << "the second entry without a key replaced the first";
    EXPECT_FALSE(table.find(""));
    // A file of its own, since the table already lies at path() in another format.
    EffectJournal<LogCodec> log(path() + QStringLiteral(".log"));
    log.record({"", EffectState::Sent});
    log.record({"", EffectState::Sent});
    EXPECT_EQ(log.unsettled().size(), 2u);
}

TEST_F(OutsideEffects, ATableReplacesTheEntryOfItsKeyInPlaceAndForgetsOnlyWhatItIsTold)
{
    EffectJournal<TableCodec<DamagedJournal::Refused>> journal(path());
    journal.record({"a", EffectState::Planned});
    journal.record({"b", EffectState::Sent});
    journal.record({"a", EffectState::Confirmed});
    // "a" keeps its first place although its confirmation was recorded after "b".
    EXPECT_EQ(journal.entries(), (std::vector<Effect>{{"a", EffectState::Confirmed}, {"b", EffectState::Sent}}));
    journal.forget([](const Effect& e) { return e.key == QLatin1String("a"); });
    EXPECT_EQ(journal.entries(), (std::vector<Effect>{{"b", EffectState::Sent}}));
}

TEST_F(OutsideEffects, ATableThatIsNoJournalIsKeptAsideOrRefusedAsItsCodecSays)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"no table file", "garbage\n"}, {"a table without the columns", "BMTABLE\t1\t1\t1\nOther\nEND\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty folder, so that the count of files at its end covers this
        // case alone.
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        // The ASSERT in this lambda returns from the lambda only, not from the test.
        const auto plant = [&c] {
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        };
        plant();
        EXPECT_THROW(EffectJournal<TableCodec<DamagedJournal::Refused>>(path()).record({"a", EffectState::Sent}),
                     TableFileError);
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.bytes) << "a refused file was written over";
        file.close();

        // The refused attempt left the planted bytes alone, so this journal meets the same foreign
        // file under the other policy.
        EffectJournal<TableCodec<DamagedJournal::KeptAside>> kept(path());
        kept.record({"a", EffectState::Sent});
        EXPECT_EQ(kept.entries(), (std::vector<Effect>{{"a", EffectState::Sent}}));
        // Two files: the new journal and the foreign one put aside.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 2) << "the damaged file is not kept beside the new one";
    }
}

TEST_F(OutsideEffects, ALogLineLeftUnfinishedNeverSwallowsTheNextEntry)
{
    QDir().mkpath(folder());
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a 2\nb 1");   // a kill in the middle of an append
    }
    EffectJournal<LogCodec> journal(path());
    // Appended straight after the unfinished line, this would give "b 1c 1", three parts that
    // parse drops, losing both "b" and "c".
    journal.record({"c", EffectState::Sent});
    EXPECT_EQ(journal.entries(), (std::vector<Effect>{{"a", EffectState::Confirmed}, {"b", EffectState::Sent}, {"c", EffectState::Sent}}));
}

TEST_F(OutsideEffects, ALogRewrittenWithNothingLeftIsRemoved)
{
    EffectJournal<LogCodec> journal(path());
    journal.record({"a", EffectState::Sent});
    journal.rewrite({{"b", EffectState::Sent}});
    EXPECT_EQ(journal.entries(), (std::vector<Effect>{{"b", EffectState::Sent}}));
    // The predicate matches the one entry left, and a log without entries is removed rather than
    // kept as an empty file.
    journal.forget([](const Effect&) { return true; });
    EXPECT_FALSE(QFile::exists(path()));
    journal.sync();   // nothing to sync: no file made
    EXPECT_FALSE(QFile::exists(path()));
}

} // namespace
} // namespace bm
