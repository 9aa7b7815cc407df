#pragma once

#include "sim/core.h"
#include "sim/world.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace bm::sim {

class Catalog;

// A scenario that cannot be had or read; the message names the scenario and, for a damaged one,
// the place in it.
class ScenarioError : public std::runtime_error
{
public:
    explicit ScenarioError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// A failure switch as a scenario or the control route sets it.
struct SwitchSetting {
    Site site = Site::Vendor;
    QString path;  // a route of the site, or "*" for all of them
    PageMode mode = PageMode::Normal;
    QString item;  // the pages of this item alone ("?item=" of the address); empty: every page of the route
};

// The world a scenario file describes, and the failure switches it sets.
struct Scenario {
    QString name;
    World world;
    std::vector<SwitchSetting> switches;
};

// The scenarios compiled into the simulator (sim/scenarios/*.json), by name ("demo").
QStringList builtInScenarios();
// The text of a built-in scenario by name, of a generated world ("generated:42", worldgen.h), or of a
// file when `nameOrPath` names one (it holds a "/" or ends in ".json"). Throws ScenarioError when
// there is none.
QByteArray scenarioText(const QString& nameOrPath);
// Reads a scenario. Relative times ("+2d4h", "-3d") count from the scenario's clock at this moment.
// Throws ScenarioError for anything it does not know or cannot read.
Scenario readScenario(const QByteArray& json, const QString& name, const Catalog& catalog);
// Whether a text is a program version as the vendor's update page gives it: "5", "5.62", "5.62.1".
bool isVersionText(const QString& text);
// Checks a failure switch against the site's routes; throws ScenarioError naming what is unknown. An
// item number makes the switch hold for that item's page of the route alone.
SwitchSetting checkedSwitch(const QString& site, const QString& path, const QString& mode, const Catalog& catalog,
                            const QString& item = QString());

// Replaces the world and the failure switches with the scenario's; every session ends.
void applyScenario(Core& core, const Scenario& scenario);

} // namespace bm::sim
