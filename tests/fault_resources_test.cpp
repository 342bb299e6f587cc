// A log large enough for the pipeline, converted where the threads or the
// memory of a pipeline cannot be had: the run takes the single-threaded
// loop and writes every record, as a run with room would.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "engine/run/loop.hpp"
#include "engine_test_support.hpp"
#include "fault_support.hpp"
#include "screen_util.hpp"

namespace korvel {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(FaultResources, WithoutRoomForThreadsTheLoopConvertsTheWholeLog) {
    if (kSanitized)
        GTEST_SKIP() << "the sanitizer's own reservations exceed any small address space";
    test::TempDir dir;
    // 40,000 lines (2.7 MB): the pipeline's size, whose threads' stacks
    // alone take more than the address space allowed below.
    test::write_repeated_log("big.DAT", test::kExampleLine, 40000);
    const std::string log = test::read_file("big.DAT");
    const std::string want = testing::adif_of(log);
    for (rlim_t mib : {24, 32, 48}) {
        SCOPED_TRACE(mib);
        test::KorvelChild run({"-q", "big"}, ".", {}, [mib] {
            const rlimit as{mib << 20, mib << 20};
            ::setrlimit(RLIMIT_AS, &as);
        });
        ASSERT_TRUE(run.wait_end());
        EXPECT_EQ(run.shell_status(), 0) << run.err();
        EXPECT_EQ(run.err().find("internal error"), std::string::npos) << run.err();
        EXPECT_TRUE(test::read_file("big.ADI") == want) << "the records of the loop";
    }
}

}  // namespace
}  // namespace korvel
