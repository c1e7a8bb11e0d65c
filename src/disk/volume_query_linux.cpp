/*
 * Answers a drive query on this machine and carries queries and answers as flat byte strings. Each
 * encoder writes a tag and then its fields in a fixed order; the matching decoder has Fields split
 * the message and check tag and field count, then reads the fields by position. Encoder and
 * decoder must therefore change together, field for field.
 */
#include "volume_query_linux.h"

#include "whole_number.h"

#include <vector>

// A message is a tag and its fields, each ended by a NUL byte; paths cannot hold one.

namespace
{

constexpr std::string_view kQueryTag = "hostlens-volume-query-1";
constexpr std::string_view kAnswerTag = "hostlens-volume-answer-2";

void Put(std::string &out, std::string_view field)
{
    out.append(field);
    out.push_back('\0');
}

template <typename Number> void PutNumber(std::string &out, Number value)
{
    Put(out, std::to_string(value));
}

// `count` leaves out the tag. The views point into `message`, so they must not outlive it. With
// tag "t" and count 2, the fields "t", "a" and an empty one give {"a", ""}.
std::optional<std::vector<std::string_view>> Fields(std::string_view message, std::string_view tag,
                                                    size_t count)
{
    std::vector<std::string_view> fields;
    while (!message.empty()) {
        const size_t end = message.find('\0');
        if (end == std::string_view::npos)
            return std::nullopt; // cut short
        fields.push_back(message.substr(0, end));
        message.remove_prefix(end + 1);
    }
    // The size is tested first: an empty message yields no fields, and fields[0] would then be out
    // of range.
    if (fields.size() != count + 1 || fields[0] != tag)
        return std::nullopt;
    fields.erase(fields.begin());
    return fields;
}

bool ParseFlag(std::string_view text, bool &out)
{
    if (text != "0" && text != "1")
        return false;
    out = text == "1";
    return true;
}

bool HasNul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

} // namespace

VolumeAnswer AnswerVolumeQuery(const VolumeQuery &query, const VolumeFactsReader &readFacts)
{
    VolumeAnswer answer;
    // Facts and volume id are found independently, so an answer can hold either one without the
    // other.
    answer.facts = readFacts ? readFacts(query.volume) : ReadVolumeFacts(query.volume);
    if (!query.kernelName.empty())
        answer.volumeId = VolumeIdOfDevice(query.devRoot, query.kernelName);
    return answer;
}

std::string EncodeVolumeQuery(const VolumeQuery &query)
{
    // A NUL inside a string would end its field early and shift the ones after it.
    if (HasNul(query.volume.mountPoint) || HasNul(query.kernelName) || HasNul(query.devRoot))
        return {}; // no such path: the probe refuses the empty message
    std::string out;
    Put(out, kQueryTag);
    Put(out, query.volume.mountPoint);
    PutNumber(out, query.volume.mountId);
    Put(out, query.kernelName);
    Put(out, query.devRoot);
    return out;
}

std::optional<VolumeQuery> DecodeVolumeQuery(std::string_view message)
{
    const auto fields = Fields(message, kQueryTag, 4);
    VolumeQuery query;
    // Only the mount point must be non-empty; an empty kernel name is a valid query that wants no
    // id.
    if (!fields || (*fields)[0].empty() || !ParseWhole((*fields)[1], query.volume.mountId))
        return std::nullopt;
    query.volume.mountPoint = (*fields)[0];
    query.kernelName = (*fields)[2];
    query.devRoot = (*fields)[3];
    return query;
}

std::string EncodeVolumeAnswer(const VolumeAnswer &answer)
{
    std::string out;
    Put(out, kAnswerTag);
    Put(out, answer.facts ? "1" : "0");
    // Missing values are still sent, as 0, to keep the count at seven; the flags tell an absent
    // value from a real 0. No facts and id 5 go out as 0 0 0 0 0 1 5.
    PutNumber(out, answer.facts ? answer.facts->blocksAvailable : 0);
    PutNumber(out, answer.facts ? answer.facts->blocks : 0);
    PutNumber(out, answer.facts ? answer.facts->blockBytes : 0);
    PutNumber(out, answer.facts ? answer.facts->fsid : 0);
    Put(out, answer.volumeId ? "1" : "0");
    PutNumber(out, answer.volumeId.value_or(0));
    return out;
}

std::optional<VolumeAnswer> DecodeVolumeAnswer(std::string_view message)
{
    const auto fields = Fields(message, kAnswerTag, 7);
    if (!fields)
        return std::nullopt;
    bool hasFacts = false, hasId = false;
    VolumeFacts facts;
    uint32_t id = 0;
    // The numbers must parse even when their flag is 0, so a malformed placeholder refuses the
    // whole message.
    if (!ParseFlag((*fields)[0], hasFacts) || !ParseWhole((*fields)[1], facts.blocksAvailable) ||
        !ParseWhole((*fields)[2], facts.blocks) || !ParseWhole((*fields)[3], facts.blockBytes) ||
        !ParseWhole((*fields)[4], facts.fsid) || !ParseFlag((*fields)[5], hasId) ||
        !ParseWhole((*fields)[6], id))
        return std::nullopt;
    VolumeAnswer answer;
    if (hasFacts)
        answer.facts = facts;
    if (hasId)
        answer.volumeId = id;
    return answer;
}
