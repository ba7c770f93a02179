#pragma once

#include "RVDatabaseManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// A signed-in user with an empty home of its own; the store is closed again afterwards.
class StoreTest : public ::testing::Test {
protected:
    static constexpr int kUid = 10001;

    void SetUp() override { RVDatabaseManager::openUserDatabaseForUid(kUid); }
    void TearDown() override {
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::sharedManager().closeCommonDB();
    }

    testing_support::TempHome m_home;
};
