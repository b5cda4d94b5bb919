// The default viewer data made by make drive, when it is there.
#include <cstring>
#include <string>

#include "peldo11.h"
#include "viewer_fixture.h"

using namespace peldo;

namespace {

class ViewerData : public vt::ViewerTest {};

TEST_F(ViewerData, CommonEntriesFitTheIndex) {
    std::string text = vt::read_file(std::string(VIEWER_DATA_DIR) + "/glosa");
    if (text.empty()) GTEST_SKIP() << "no viewer data in " << VIEWER_DATA_DIR << " (make drive)";
    size_t lines = 0;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "last line without a line feed";
        std::string line = text.substr(at, end - at);
        ASSERT_NE(line.find("/(P)/"), std::string::npos) << line;
        ASSERT_LE(line.size(), 510u);
        ++lines;
    }
    ASSERT_TRUE(load_text(text));
    testing::internal::CaptureStdout();
    ASSERT_EQ(build_index(), kGoOn);
    testing::internal::GetCapturedStdout();
    EXPECT_LE(indptr, kMaxEntries);
    // The set is the largest that fits: it leaves less room than the
    // cheapest entry left out would need, so it is close to full.
    EXPECT_GT(indptr, kMaxEntries - 10);
    EXPECT_GT(lines, 4000u);
    // A common word is there.
    std::strcpy(sch, "water");
    EXPECT_FALSE(listing_lines().empty());
}

}  // namespace
