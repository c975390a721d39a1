// Helpers of the application-model tests: empty settings stores for one test.
#pragma once

#include <QSettings>

namespace kelvaron::testing {

// Empties the application's store and the former product's store when made and again when gone, so
// every test starts as a first start and leaves nothing behind.
class FreshStores {
public:
    FreshStores() { clear(); }
    ~FreshStores() { clear(); }
    FreshStores(const FreshStores&) = delete;
    FreshStores& operator=(const FreshStores&) = delete;

    static void clear() {
        QSettings own("Kelvaron", "Kelvaron");
        QSettings former("local.quirn.app", QString());
        for (QSettings* s : {&own, &former}) {
            s->clear();
            s->sync();
        }
    }
};

} // namespace kelvaron::testing
