#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace bm {

// A field layout file: one field name per line, each ended by CR LF, the first line the first
// column.
class FieldLayoutError : public std::runtime_error
{
public:
    explicit FieldLayoutError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The lines of the file; empty when there is no file. Throws FieldLayoutError (naming the file)
// when it exists but cannot be read.
std::optional<QStringList> readfieldlayout(const QString& path);
// Writes the list whole, atomically. Throws FieldLayoutError naming the file.
void writefieldlayout(const QString& path, const QStringList& fields);

// The two lists of a chooser: the fields available and those chosen, in column order.
struct FieldChoice {
    QStringList available;
    QStringList chosen;

    // Every name appended to the chosen list; the first equal entry of the available list (if any)
    // taken out, except for `stays` (a name that may be chosen any number of times).
    void choose(const QStringList& names, const QString& stays = QString());
    // Add: the available entry at `index` to the end of the chosen list. Answers the chosen index,
    // -1 when nothing was moved.
    int add(int index, const QString& stays = QString());
    // Remove: the chosen entry at `index` to the end of the available list (`stays` is only dropped).
    void remove(int index, const QString& stays = QString());
    // Move Up / Move Down: answer the entry's new index (unchanged at either end).
    int moveUp(int index);
    int moveDown(int index);
};

} // namespace bm
