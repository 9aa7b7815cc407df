#pragma once

#include "web/webtestenv.h"

#include "core/globals.h"
#include "core/settings.h"
#include "listing/storecategories.h"
#include "listing/ui/postform.h"

#include <QDir>
#include <QFile>

#include <utility>
#include <vector>

namespace bm::listing_test {

// The store's categories retrieved from eBay, signed in on the simulator as the seller.
class StoreCategoryTest : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        for (const char* sub : {"Data", "Troubleshooting", "Post/Config"})
            QDir().mkpath(g().apppath + QLatin1Char('/') + QLatin1String(sub));
        readyForSignIn();
        const sim::World w = sim->state();
        settings().ebayuserid = w.sellerid;
        settings().ebaypassword = w.password;
        settings().ebaypasswordunknown = false;
    }
    void TearDown() override
    {
        unloadpostform();
        WebTest::TearDown();
    }
    // The store's categories on eBay: number and name.
    void categories(const std::vector<std::pair<int, QString>>& list)
    {
        sim->updateState([list](sim::World& world) {
            world.storeCategories.clear();
            for (const auto& [number, name] : list)
                world.storeCategories.push_back({number, name});
        });
    }
    // The categories' file as it is on disk.
    static QByteArray file()
    {
        QFile f(storecatsfile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
};

} // namespace bm::listing_test
