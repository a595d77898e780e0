#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// FFmpeg's complaints about the damaged files the tests make would bury the results.
class QuietFfmpeg : public ::testing::Environment {
    void SetUp() override { av_log_set_level(AV_LOG_QUIET); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QuietFfmpeg);

}  // namespace
