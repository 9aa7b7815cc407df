#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace bm::sim {

// Generated worlds: a seeded draw of a small seller (a few buyers and items) from every page state
// the simulator shows, so that tests check what must hold in any world instead of in one friendly
// seller. The same seed gives the same world on every computer (the draw uses its own generator, no
// library distribution); the world is a scenario's JSON, read and checked like any scenario. About a
// third of the worlds set failures: an item's page broken, the seller's list broken, the session
// running out.

// The scenario JSON of world `seed`.
QByteArray generatedScenario(std::uint32_t seed);

// "generated:42" names world 42; the seed of such a name, or nothing.
std::optional<std::uint32_t> generatedSeed(const QString& name);

} // namespace bm::sim
