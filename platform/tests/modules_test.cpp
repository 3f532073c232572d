#include "platform/modules.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(Modules, MissingModuleIsNamedInTheError) {
    QString error;
    EXPECT_FALSE(platform::loadModule(QStringLiteral("zv_no_such_module"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("zv_no_such_module"))) << error.toStdString();
    // Asked again, it is still missing (a failure is not remembered as a load).
    EXPECT_FALSE(platform::loadModule(QStringLiteral("zv_no_such_module")));
}

TEST(Modules, ModuleLoadsOnceFromAnyThread) {
    // The test module counts its loads in the environment from its static initialiser.
    qunsetenv("ZV_TEST_MODULE_LOADS");
    std::vector<std::thread> threads;
    std::vector<char> loaded(4, 0);
    for (std::size_t i = 0; i < loaded.size(); ++i)
        threads.emplace_back(
            [&loaded, i] { loaded[i] = platform::loadModule(QStringLiteral("zv_test_module")); });
    for (std::thread& t : threads)
        t.join();
    for (char ok : loaded)
        EXPECT_TRUE(ok);
    EXPECT_EQ(qgetenv("ZV_TEST_MODULE_LOADS"), QByteArray("1"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
