#pragma once

#include <QStringView>

namespace bm {

// The program's version, spelt here only: the start writes it into config.cfg, the update check
// compares the vendor's published one with it, the About box shows it, and the build's project
// version is read from this line (CMakeLists.txt).
inline constexpr QStringView kProgramVersion = u"5.61";

} // namespace bm
