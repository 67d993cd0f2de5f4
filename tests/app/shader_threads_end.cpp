// The test programs end the documents' "shaders" threads once their tests have run, before `main`
// returns, as the program itself does: the exit's handlers then free the GPU and compiler libraries'
// state (and the function-local statics a thread first reached while rendering) with no thread still
// inside them. A thread that outlives the wait is a failure of the run.

#include <gtest/gtest.h>

#include <chrono>

#include "app/shaders/worker.h"

namespace olvik::shaders {
namespace {

class ShaderThreadsEnd : public ::testing::Environment {
  public:
    void TearDown() override {
        EXPECT_TRUE(end_workers(std::chrono::seconds(60))) << running_workers() << " shader threads still running";
    }
};

[[maybe_unused]] ::testing::Environment* const ended = ::testing::AddGlobalTestEnvironment(new ShaderThreadsEnd);

}  // namespace
}  // namespace olvik::shaders
