#pragma once

#include "volume_facts_linux.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One drive's filesystem facts, asked for together and answered together, by the drive probe
// process over a socket.

struct VolumeQuery {
    VolumeRef volume;
    std::string kernelName; // the device whose volume id is wanted ("sdb1"); empty: none
    std::string devRoot = "/dev";
    bool operator==(const VolumeQuery &) const = default;
};

struct VolumeAnswer {
    std::optional<VolumeFacts> facts;
    std::optional<uint32_t> volumeId;
    bool operator==(const VolumeAnswer &) const = default;
};

// Runs the query on this machine, as the probe does: statfs on the mount (or `probe` in its
// place, for tests) and the volume id of the device.
using VolumeFactsReader = std::function<std::optional<VolumeFacts>(const VolumeRef &)>;
VolumeAnswer AnswerVolumeQuery(const VolumeQuery &query, const VolumeFactsReader &readFacts = {});

// The messages between the program and the probe process. Decoding refuses anything but a whole
// message of the right form.
std::string EncodeVolumeQuery(const VolumeQuery &query);
std::optional<VolumeQuery> DecodeVolumeQuery(std::string_view message);
std::string EncodeVolumeAnswer(const VolumeAnswer &answer);
std::optional<VolumeAnswer> DecodeVolumeAnswer(std::string_view message);
