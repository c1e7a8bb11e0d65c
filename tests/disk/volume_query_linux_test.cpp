// The messages between the program and its drive probe: what goes in comes out, and anything
// else is refused.
#include "volume_query_linux.h"

#include <gtest/gtest.h>

namespace
{

// Fields each ended by a NUL byte, as the messages are written.
std::string Message(std::initializer_list<std::string> fields)
{
    std::string out;
    for (const std::string &f : fields)
        out += f + '\0';
    return out;
}

TEST(VolumeMessages, QueriesAndAnswersComeThroughWhole)
{
    const VolumeQuery queries[] = {
        {{"/", 28}, "", "/dev"},
        {{"/media/anna/KINGSTON 16", 4711}, "sdb1", "/dev"},
        {{"/mnt/\xff\x01odd", -1}, "dm-0", "/tmp/dev"},
    };
    for (const VolumeQuery &q : queries)
        EXPECT_EQ(DecodeVolumeQuery(EncodeVolumeQuery(q)), q) << q.volume.mountPoint;

    const VolumeAnswer answers[] = {
        {},
        {VolumeFacts{896, 3932160, 4096, 0x0BADF00D}, std::nullopt},
        {std::nullopt, 0xABCD1234u},
        {VolumeFacts{UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT32_MAX}, 0u},
    };
    for (const VolumeAnswer &a : answers)
        EXPECT_EQ(DecodeVolumeAnswer(EncodeVolumeAnswer(a)), a);
}

TEST(VolumeMessages, AnythingElseIsRefused)
{
    const std::string query = EncodeVolumeQuery({{"/srv", 30}, "sda1", "/dev"});
    const std::string answer = EncodeVolumeAnswer({VolumeFacts{1, 2, 3, 4}, 5u});
    for (size_t cut = 0; cut < query.size(); ++cut)
        EXPECT_EQ(DecodeVolumeQuery(query.substr(0, cut)), std::nullopt) << cut;
    for (size_t cut = 0; cut < answer.size(); ++cut)
        EXPECT_EQ(DecodeVolumeAnswer(answer.substr(0, cut)), std::nullopt) << cut;
    EXPECT_EQ(DecodeVolumeQuery(answer), std::nullopt);
    EXPECT_EQ(DecodeVolumeAnswer(query), std::nullopt);
    EXPECT_EQ(DecodeVolumeQuery(query + "extra" + std::string(1, '\0')), std::nullopt);
    // Fields of the right count but the wrong form.
    EXPECT_EQ(DecodeVolumeQuery(Message({"hostlens-volume-query-1", "/srv", "x", "", "/dev"})),
              std::nullopt);
    EXPECT_EQ(DecodeVolumeQuery(Message({"hostlens-volume-query-1", "", "30", "", "/dev"})),
              std::nullopt);
    EXPECT_EQ(DecodeVolumeAnswer(
                  Message({"hostlens-volume-answer-2", "2", "1", "2", "3", "4", "0", "0"})),
              std::nullopt);
    EXPECT_EQ(DecodeVolumeAnswer(
                  Message({"hostlens-volume-answer-2", "1", "-1", "2", "3", "4", "0", "0"})),
              std::nullopt);
    // The form before sizes came in blocks is no answer.
    EXPECT_EQ(
        DecodeVolumeAnswer(Message({"hostlens-volume-answer-1", "1", "1", "2", "3", "0", "0"})),
        std::nullopt);
    // A path that cannot be a path is never sent.
    EXPECT_EQ(EncodeVolumeQuery({{std::string("/a\0b", 4), 1}, "", "/dev"}), "");
}

} // namespace
