// A test fixture with one offscreen GL context for the whole suite: made before the first
// test, made current before each, gone after the last. Without a context (no GL driver)
// every test of the suite is skipped with the reason.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace dg {

class OffscreenGlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ctx_ = OffscreenContext::create(error).release();
        if (!ctx_) skip_reason_ = error;
    }
    static void TearDownTestSuite() {
        delete ctx_;
        ctx_ = nullptr;
    }
    void SetUp() override {
        if (!ctx_) GTEST_SKIP() << "no offscreen GL context: " << skip_reason_;
        ctx_->make_current();
    }
    RenderBackend& r() { return ctx_->renderer(); }

    static inline OffscreenContext* ctx_ = nullptr;
    static inline std::string skip_reason_;
};

}  // namespace dg
