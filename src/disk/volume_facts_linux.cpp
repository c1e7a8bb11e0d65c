/*
 * Asks a mounted filesystem for its sizes and id, and looks up the volume id of a device.
 * ReadVolumeFacts opens the mount point, has HoldsMount compare mount ids on that descriptor, and
 * passes the statfs figures to VolumeFactsOf. VolumeIdOfDevice collects the by-uuid links for
 * VolumeIdFromUuidLinks, and turns to the device's first sector only when no link gives an id.
 * Failures come back as an empty optional, and nothing is kept between calls.
 */
#include "volume_facts_linux.h"

#include "posixio.h"
#include "volume_id.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace
{

// Whether the mount of `volume` is still the one `fd` stands on. A kernel that cannot tell
// counts as yes.
bool HoldsMount(int fd, const VolumeRef &volume)
{
    if (volume.mountId < 0)
        return true;
    struct statx sx;
    // The empty path makes statx describe the descriptor itself, so the mount point is not looked
    // up a second time.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &sx) != 0)
        return errno == ENOSYS;
    // An older kernel can succeed yet leave STATX_MNT_ID out of the returned mask; stx_mnt_id then
    // holds no answer and must not be compared.
    return !(sx.stx_mask & STATX_MNT_ID) || sx.stx_mnt_id == static_cast<uint64_t>(volume.mountId);
}

} // namespace

VolumeFacts VolumeFactsOf(uint64_t blocksAvailable, uint64_t blocks, uint64_t fragmentSize,
                          uint64_t blockSize, uint32_t fsidLow, uint32_t fsidHigh)
{
    VolumeFacts facts;
    facts.blocksAvailable = blocksAvailable;
    facts.blocks = blocks;
    facts.blockBytes = fragmentSize ? fragmentSize : blockSize;
    facts.fsid = FoldFsid(fsidLow, fsidHigh);
    return facts;
}

std::optional<VolumeFacts> ReadVolumeFacts(const VolumeRef &volume)
{
    // O_PATH: no read permission needed, and the descriptor pins the mount it was opened on, so
    // the mount checked is the one asked.
    const posixio::Fd fd = posixio::openFile(volume.mountPoint, O_PATH);
    if (!fd || !HoldsMount(fd.get(), volume))
        return std::nullopt;
    struct statfs f;
    if (::fstatfs(fd.get(), &f) != 0)
        return std::nullopt;
    // The id's two words are copied as bytes, since their member name differs between C libraries;
    // the assertion stops the build if the sizes differ.
    uint32_t words[2];
    static_assert(sizeof words == sizeof f.f_fsid);
    std::memcpy(words, &f.f_fsid, sizeof words);
    return VolumeFactsOf(f.f_bavail, f.f_blocks, static_cast<uint64_t>(f.f_frsize),
                         static_cast<uint64_t>(f.f_bsize), words[0], words[1]);
}

std::optional<uint32_t> ReadBootSectorVolumeId(const std::string &devicePath)
{
    const posixio::Fd fd = posixio::openFile(devicePath, O_RDONLY | O_NONBLOCK);
    if (!fd)
        return std::nullopt;
    const std::optional<std::string> sector = posixio::readAll(fd.get(), 512);
    if (!sector || sector->size() < 512)
        return std::nullopt;
    return VolumeIdFromBootSector(
        std::span(reinterpret_cast<const unsigned char *>(sector->data()), sector->size()));
}

std::optional<uint32_t>
VolumeIdFromUuidLinks(const std::vector<std::pair<std::string, std::string>> &links,
                      const std::string &kernelName)
{
    for (const auto &[uuid, target] : links) {
        if (posixio::baseName(target) == kernelName) {
            // A link to the right device whose name has another form does not end the search.
            if (const std::optional<uint32_t> id = VolumeIdFromUuidText(uuid))
                return id;
        }
    }
    return std::nullopt;
}

std::optional<uint32_t> VolumeIdOfDevice(const std::string &devRoot, const std::string &kernelName)
{
    const std::string byUuid = devRoot + "/disk/by-uuid/";
    std::vector<std::pair<std::string, std::string>> links;
    for (const std::string &uuid :
         posixio::listDirectory(byUuid).value_or(std::vector<std::string>())) {
        // A link that vanished since the listing is skipped.
        if (std::optional<std::string> target = posixio::readLink(byUuid + uuid))
            links.emplace_back(uuid, std::move(*target));
    }
    if (const std::optional<uint32_t> id = VolumeIdFromUuidLinks(links, kernelName))
        return id;
    return ReadBootSectorVolumeId(devRoot + '/' + kernelName);
}
