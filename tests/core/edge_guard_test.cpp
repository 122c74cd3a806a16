/*
 * Checks that CatchAtEdge returns the body's result, turns an exception of any type, standard or
 * not, into the given failure value, and is itself noexcept.
 */
#include "base/core/edge_guard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

TEST(CatchAtEdge, PassesTheResultOnAndTurnsAnyExceptionIntoTheFailureValue) {
    EXPECT_EQ(CatchAtEdge(-1, [] { return 7; }), 7);
    EXPECT_EQ(CatchAtEdge(-1, []() -> int { throw std::runtime_error("Exceeded stackLimit"); }), -1);
    EXPECT_EQ(CatchAtEdge(-1, []() -> int { throw std::bad_alloc(); }), -1);
    EXPECT_EQ(CatchAtEdge(-1, []() -> int { throw 42; }), -1);
    auto body = [] { return 0; };
    static_assert(noexcept(CatchAtEdge(0, body)), "nothing leaves the edge");
}

}  // namespace
