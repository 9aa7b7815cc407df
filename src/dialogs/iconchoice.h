#pragma once

#include <QString>

#include <optional>

namespace bm {

// The icons of status folders and form letters are the .ico files of \Icons\, named by their
// lower-case base name (the key).

// Whether \Icons\ holds the key's file (its name's letter case ignored); an empty key has none.
bool iconfileexists(const QString& key);

// The icon the seller picks with the file chooser, opened in \Icons\ under `title`: nothing when he
// cancelled; the key of a file of \Icons\ itself; or, for a file anywhere else (or one that is gone),
// "address" with inIconFolder false, after the message "You must Choose Icons in Icon Folder Only".
struct IconChoice {
    QString key;
    bool inIconFolder = false;
};
std::optional<IconChoice> chooseicon(const QString& title);

} // namespace bm
