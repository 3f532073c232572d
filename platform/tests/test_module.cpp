// A module for modules_test: it counts its loads in the environment.
#include <QByteArray>
#include <QtGlobal>

namespace {
[[maybe_unused]] const bool counted = [] {
    qputenv("ZV_TEST_MODULE_LOADS",
            QByteArray::number(qEnvironmentVariableIntValue("ZV_TEST_MODULE_LOADS") + 1));
    return true;
}();
} // namespace
