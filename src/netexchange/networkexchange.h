#pragma once

#include <QString>

namespace bm {

inline constexpr const char* kExportErrorTitle = "Error Exporting Network Data";
inline constexpr const char* kImportErrorTitle = "Error Importing Network Data";
inline constexpr const char* kNotSentTitle = "Network Data Not Sent";

// \Network.dat of the application folder, and the name an existing one is kept under (beside it,
// dated with the clock's time) before an export writes a new one.
// What a network command did: NotSetUp when the network is not set up yet and nothing was done, so
// that the caller offers the setup first.
enum class NetworkRun { Ran, NotSetUp };

QString networkdatapath();
QString keptnetworkdatapath();
// \Data\networkimports.dat: the SHA-256 of every network data file imported here, with its time.
QString networkimportspath();

// The selected records of the shown folder leave this copy: with their buyers' address and note
// texts they leave the shown folder for the outbox in one store change, the outbox becomes
// \Network.dat (an existing one kept aside under a name of its own), then it is mailed to the
// network address. A mail that fails says the records are in Network.dat and were not sent. An
// outbox left by an earlier export is put in place first.
NetworkRun exportnetworkdata();

// At start-up: an export that a stopped program left after the records left their folder is
// finished: Network.dat holds them (an older one kept aside) and the seller is told they may not
// have been sent.
void finishnetworkexport();

// A network data file chosen by the seller is appended to "Current & Recent": refused when its
// first row is not the 56 record keys, asked again when this copy imported the same file before.
// Every record gets a new key; a non-blank address or note text is stored for its buyer (a blank
// one leaves what this copy holds); ended sales are registered; with the automatic transfer on, the
// records move to the folders of their status, spelt as the status table spells it.
NetworkRun importnetworkdata();

} // namespace bm
