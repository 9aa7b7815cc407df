#pragma once

#include <QString>

namespace bm {

// The files the program looks up by a computed name (folder files, listing files, buyer files)
// were always found whatever the letter case of the name on disk. `base` is taken as it is;
// each part of `relative` ('/' or '\' between parts) is matched against the folder's entries,
// the exact name first, then the first entry that differs only in letter case. A part that has no
// match keeps its own spelling, so the answer is also the path under which a new file is created.
QString casefile(const QString& base, const QString& relative);

} // namespace bm
