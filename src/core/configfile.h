#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace bm {

struct Settings;
struct RegisteredSetting;

// \Config\config.cfg: one value per line in a fixed order, no keys. The order, the kinds, the read
// rules, the corrections and the values without a file are one table, core/data/configlines.tsv;
// reader, writer and tests all walk it. The table is checked whole when it is first used: a word,
// a setting or an argument the program does not know refuses it, so that nothing in it is ignored.

inline constexpr int kConfigValueLines = 131;
inline constexpr int kConfigFileLines = 150; // the value lines, then 20 empty ones

enum class ConfigKind { Integer, Long, Single, Text, YesNo, Password, Empty };

// One rule of a line, read from the table: its word and its arguments.
struct ConfigStep {
    enum class Word {
        // before conversion
        Trim,
        Lower,
        TrueOnly,
        Empty,
        Blank,
        // after conversion
        Below,
        Outside,
        Zero,
        Shorter,
        Longer,
        IfEmpty,
        Replace,
        // what the line sets besides its setting
        SplitPosition,
        DefaultPrinter,
        LabelPrinter,
    };
    Word word = Word::Trim;
    QStringList texts;                 // text arguments, in order
    std::vector<std::int64_t> numbers; // whole-number arguments, in order
};

struct ConfigLine
{
    int line = 0;
    ConfigKind kind = ConfigKind::Empty;
    QString setting;           // member of Settings or Globals; "passthrough"; empty for no setting
    QStringList read;          // rules before conversion, e.g. "trim", "empty|1"
    QStringList correct;       // corrections after conversion, e.g. "below|60|60"
    QString absent;            // the value without a file, written form; "=..." is computed
    std::vector<ConfigStep> readSteps;             // `read`, checked and parsed
    std::vector<ConfigStep> corrections;           // `correct`, checked and parsed
    const RegisteredSetting* registered = nullptr; // the setting's registration; none for passthrough

    bool isPassthrough() const { return setting == QLatin1String("passthrough"); }
};

// The line table from its rows (line, kind, setting, read, correct, absent). Throws
// std::runtime_error naming the line when a row breaks the table: out of order, an unknown kind or
// rule word, a rule with the wrong arguments or on a line it does not apply to, a setting the
// program does not register or named twice, a value without a file that does not fit the line, a
// registered setting no line holds, not 130 lines.
std::vector<ConfigLine> configLineTable(const std::vector<QStringList>& rows);

// The 130 value lines in file order, from the table built into the program (configLineTable).
const std::vector<ConfigLine>& configlines();

// The path of config.cfg under the application folder.
QString configfilepath();

// Writes config.cfg whole (atomically) from the settings, then Screen.cfg. Nothing at all while
// the main window is minimised. A failed write keeps the previous file, shows "Error Saving Config
// File" and leaves Screen.cfg alone. Passwords go to the secret store, and an empty one leaves it.
// Answers whether config.cfg was written. The form with `told` puts what the seller must be told
// there (a password the store did not take, the failed write) instead of showing it.
bool saveconfig();
bool saveconfig(std::vector<Failure>& told);

// Reads config.cfg into the settings (or gives them the first-start values when there is none),
// fills in the passwords from the secret store and sets configloaded. A password
// still stored in the file by an older version moves to the secret store, and the file is
// rewritten at once without it. Throws std::runtime_error when config.cfg exists but cannot be read.
// Answers what the seller must be told (older passwords the store would not take, kept in the file;
// a failed rewrite): the start shows it.
std::vector<Failure> loadconfig();

// The file's bytes for the current settings and globals, passwords never included.
QByteArray configfilebytes();

// The check marks of the main window's option menus that follow the settings, by menu item name,
// for the main window to apply after loadconfig. Menu items of a group that are not chosen are
// listed unchecked.
struct MenuCheck
{
    QString item;
    bool checked = false;
};
std::vector<MenuCheck> optionmenuchecks(const Settings& s);

} // namespace bm
