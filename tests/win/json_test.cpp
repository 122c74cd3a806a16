// The JSON library the script bridge relies on, as built for this target.
#include <json/json.h>

#include <gtest/gtest.h>

namespace {

// StyledWriter sorts keys in ascending order, whatever order they were set in (thirdlogin was set
// first), indents each by three spaces, puts " : " between key and value, and ends with a newline.
TEST(JsonCpp, StyledTextUsesThreeSpacesAndAscendingKeys) {
    Json::Value value;
    value["thirdlogin"] = "weibo";
    value["gameurl"] = "http://127.0.0.1/game";
    value["loginaccount"] = "player";
    Json::StyledWriter writer;
    EXPECT_EQ(writer.write(value),
              "{\n   \"gameurl\" : \"http://127.0.0.1/game\",\n   \"loginaccount\" : \"player\",\n"
              "   \"thirdlogin\" : \"weibo\"\n}\n");
}

// A complete object parses and can be read back; text cut off after a key makes parse return
// false.
TEST(JsonCpp, ReaderRejectsBrokenText) {
    Json::Reader reader;
    Json::Value value;
    EXPECT_TRUE(reader.parse("{\"a\":\"b\"}", value));
    EXPECT_EQ(value["a"].asString(), "b");
    EXPECT_FALSE(reader.parse("{\"a\":", value));
}

}  // namespace
