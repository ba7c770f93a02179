/*
 * Checks that a module is loaded by its bare name, that repeated opens hand out the same object,
 * and that a failed load gives null with a reason.
 */
#include "ProgramModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The module has its own declaration of this struct. The caller picks the type for open, so the
// two layouts must stay alike.
struct Probe {
    int answer;
};

TEST(ProgramModule, AModuleIsOpenedOnceAndHandsOutItsEntrysObject) {
    QString error;
    auto* first = program_module::open<Probe>(QStringLiteral("lanxu_probe_module"), &error);
    ASSERT_NE(first, nullptr) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(first->answer, 42);
    // The same address means the module's static object was reached again; the error argument may
    // be left out.
    EXPECT_EQ(program_module::open<Probe>(QStringLiteral("lanxu_probe_module")), first);
}

TEST(ProgramModule, AMissingOrBrokenModuleGivesNothingAndSaysWhy) {
    QString error;
    EXPECT_EQ(program_module::entry(QStringLiteral("lanxu_no_such_module"), &error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("liblanxu_no_such_module.so was not found")))
        << error.toStdString();

    // A file that is not a shared library, found first through the configured folder.
    QTemporaryDir dir;
    QFile broken(dir.filePath(QStringLiteral("liblanxu_broken_module.so")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library");
    broken.close();
    // The folder is read from the environment at lookup, so it is set before the first request for
    // the broken module and cleared afterwards, because the variable belongs to the whole process.
    qputenv("LANXU_MODULE_DIR", dir.path().toUtf8());
    EXPECT_EQ(program_module::searchPaths(QStringLiteral("x")).first(),
              dir.path() + QStringLiteral("/libx.so"));
    EXPECT_EQ(program_module::entry(QStringLiteral("lanxu_broken_module"), &error), nullptr);
    qunsetenv("LANXU_MODULE_DIR");
    EXPECT_FALSE(error.isEmpty());
    // The answer is kept: a later call does not try the file again.
    EXPECT_EQ(program_module::entry(QStringLiteral("lanxu_broken_module"), &error), nullptr);
}

} // namespace
