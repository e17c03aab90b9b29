#pragma once
// Tests between test hosts skip with one line where the machine cannot make them, and fail
// instead under QM_REQUIRE_NETNS=1 (CI), so they never pass without running.

#include <gtest/gtest.h>

#include "net/support/netns_link.hpp"

#define QM_NETNS_OR_SKIP()                                                                   \
    do {                                                                                     \
        std::string qmWhyNot = testing_support::NetnsLink::Unavailable();                    \
        if (!qmWhyNot.empty()) {                                                             \
            if (testing_support::NetnsLink::Required()) FAIL() << "QM_REQUIRE_NETNS=1 but " << qmWhyNot; \
            GTEST_SKIP() << "no test hosts: " << qmWhyNot;                                  \
        }                                                                                    \
    } while (0)
