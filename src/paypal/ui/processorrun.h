#pragma once

namespace bm {

class paypalpaymentsform;

// The processor window's Process: the processing run over its table, the unprocessed payments
// window's list emptied first and filled by the run, progress in the window's status panel. A run
// that stopped short is told in "Processing Incomplete". Answers whether what it told includes a save
// the disk refused (a save after it meets the same disk).
bool runprocessor(paypalpaymentsform& form);

} // namespace bm
