#pragma once

#include "core/failure.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace bm {

inline constexpr const char* kExportErrorTitle = "Error Exporting Network Data";
inline constexpr const char* kImportErrorTitle = "Error Importing Network Data";
inline constexpr const char* kNotSentTitle = "Network Data Not Sent";

// \Network.dat of the application folder, and the name an existing one is kept under (beside it,
// dated with the clock's time) before an export writes a new one.
// What a network command did: NotSetUp when the network is not set up yet and nothing was done, so
// that the caller offers the setup first; and what the seller must be told, in order (notices met
// on the way, the failure that stopped it, or the summary of a run that ended well).
struct NetworkRun {
    enum class Ending { Ran, NotSetUp };
    Ending ending = Ending::Ran;
    std::vector<Failure> told;
};

// The questions an export asks on its way, filled by its command (netexchange/ui).
struct NetworkExportAsker {
    // "Export n Selected Records to Network Data?"
    std::function<bool(int count)> confirm;
    // The recipient among the addresses of \Config\networkrecipients.txt, the one set now proposed;
    // nothing when cancelled (the records are then saved, not mailed).
    std::function<std::optional<QString>(const QStringList& recipients, const QString& current)> recipient;
};
// The questions an import asks once it has read the file.
struct NetworkImportAsker {
    // "Import n Records?"
    std::function<bool(int count)> confirm;
    // The same file was imported at `when`: import its records again?
    std::function<bool(const QString& when, int count)> again;
};

QString networkdatapath();
QString keptnetworkdatapath();
// \Data\networkimports.dat: the SHA-256 of every network data file imported here, with its time.
QString networkimportspath();

// The selected records of the shown folder leave this copy: with their buyers' address and note
// texts they leave the shown folder for the outbox in one store change, the outbox becomes
// \Network.dat (an existing one kept aside under a name of its own), then it is mailed to the
// network address, asked of `ask` before the records leave their folder. A mail that fails says the
// records are in Network.dat and were not sent. An outbox left by an earlier export must be put in
// place first (finishnetworkexport, which the command calls and shows before the run): while it is
// there, nothing is exported.
NetworkRun exportnetworkdata(const NetworkExportAsker& ask);

// At start-up: an export that a stopped program left after the records left their folder is
// finished: Network.dat holds them (an older one kept aside), and the answer tells the seller they
// may not have been sent (or why Network.dat could not be written).
std::optional<Failure> finishnetworkexport();

// The network data file at `path` (chosen by the seller in the command) is appended to "Current &
// Recent": refused when its first row is not the 56 record keys, asked again when this copy imported
// the same file before.
// Every record gets a new key; a non-blank address or note text is stored for its buyer (a blank
// one leaves what this copy holds); ended sales are registered; with the automatic transfer on, the
// records move to the folders of their status, spelt as the status table spells it.
NetworkRun importnetworkdata(const QString& path, const NetworkImportAsker& ask);

} // namespace bm
