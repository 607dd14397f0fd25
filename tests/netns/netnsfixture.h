#pragma once

#include "tests/support/netnslab.h"

#include <gtest/gtest.h>

namespace netnslab {

// Each test in an empty namespace of its own, inside the process's private one.
class FreshNamespaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& ns = namespaceState();
        if (!ns.entered)
            GTEST_SKIP() << "no private network namespace: " << ns.why;
        ASSERT_TRUE(freshNamespace()) << std::strerror(errno);
    }
    bool stopped() const { return IsSkipped() || HasFatalFailure(); }
    // A lab's set-up result: no TUN device here skips, any other problem fails.
    void requireLab(const std::string& problem) {
        if (problem.find("/dev/net/tun") == 0 || problem.find("TUNSETIFF") == 0)
            GTEST_SKIP() << problem;
        ASSERT_EQ(problem, "");
    }
};

} // namespace netnslab
