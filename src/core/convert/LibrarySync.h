#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnel {

// What a mirror of a library remembers of each file it made: which source it
// came from and what both looked like then, so that a later sync tells an
// unchanged source without reading it, and removes only its own files.
struct MirrorEntry {
    std::string source;           // below the library's folder
    std::string output;           // below the mirror's folder
    std::int64_t sourceTime = 0;  // modification time in nanoseconds
    std::int64_t sourceSize = 0;
    std::int64_t outputTime = 0;
    std::int64_t outputSize = 0;

    bool operator==(const MirrorEntry&) const = default;
};

// Output path below the mirror's folder → where it came from.
using MirrorManifest = std::map<std::string, MirrorEntry>;

// The manifest's file in a mirror's folder.
std::filesystem::path manifestPath(const std::filesystem::path& mirror);
// An absent manifest is empty. Raises FileError for one that cannot be read
// or is larger than any real one; lines that make no sense are left out.
MirrorManifest readManifest(const std::filesystem::path& mirror);
// Written safely: a crash leaves the old manifest or the new one.
void writeManifest(const std::filesystem::path& mirror, const MirrorManifest& manifest);

// Size and modification time of a file (not followed when it is a link);
// false when there is none.
bool fileStamp(const std::filesystem::path& file, std::int64_t& time, std::int64_t& size,
               bool followLinks = true);

// The files of a library worth mirroring, below its folder, in name order.
struct LibraryScan {
    std::vector<std::string> media;   // files Add Folder takes
    std::vector<std::string> covers;  // cover.jpg, folder.jpg, front.png ...
};

// Walks the library, each linked folder once and never into `skip` (a mirror
// kept inside the library). Raises FileError naming a folder it cannot list.
LibraryScan scanLibrary(const std::filesystem::path& library, const std::filesystem::path& skip);

// True when the source is as the manifest recorded it and the output it made
// is still there, unchanged and not older than the source.
bool upToDate(const std::filesystem::path& library, const std::filesystem::path& mirror,
              const MirrorEntry& entry);

// Records what was made of a source now; the output's entry, or nothing when
// the output is not a file inside the mirror.
std::optional<MirrorEntry> recordOutput(const std::filesystem::path& library,
                                        const std::filesystem::path& mirror,
                                        const std::string& source,
                                        const std::filesystem::path& output,
                                        MirrorManifest& manifest);

// Copies a cover picture safely into a folder of the mirror unless a copy
// not older than it is there. True when it copied.
bool copyCover(const std::filesystem::path& picture, const std::filesystem::path& target);

// Removes an output the manifest lists, if it is still the file the mirror
// made (a regular file inside the mirror, of the size and time recorded), and
// the folders it leaves empty up to the mirror's folder. True when removed.
bool removeOutput(const std::filesystem::path& mirror, const MirrorEntry& entry);

// Makes sure two syncs never write one mirror at once; raises FileError
// naming the folder when another holds it.
class MirrorLock {
public:
    explicit MirrorLock(const std::filesystem::path& mirror);
    ~MirrorLock();
    MirrorLock(const MirrorLock&) = delete;
    MirrorLock& operator=(const MirrorLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace varnel
