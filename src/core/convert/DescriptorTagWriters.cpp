/*
 * Lets tag writers that only work on a named file work from descriptor to descriptor. The source
 * is copied into a new file inside a fresh private folder, the path-based writer runs on that
 * file, and the tagged result is copied into the target. The folder and its contents are removed
 * on every exit, including a throw. copyAll reads with pread from its own offset, retries on EINTR
 * and finishes short writes.
 */
#include "convert/DescriptorTagWriters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/RegularFile.h"

namespace fs = std::filesystem;

namespace varnel {
namespace {

void copyAll(int from, int to, const fs::path& shownName) {
    std::vector<char> buffer(1 << 16);
    off_t offset = 0;
    for (;;) {
        // pread reads at an explicit offset, so the source descriptor's own file position is left
        // alone.
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw FileError(shownName, "cannot read: " + errnoText(errno));
        }
        if (n == 0) {
            return;
        }
        // A write may take only part of the chunk, so the rest is written until the whole chunk is
        // done.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w < 0) {
                throw FileError(shownName, "cannot write: " + errnoText(errno));
            }
            done += w;
        }
        offset += n;
    }
}

// Runs a writer that works on a named file over a private scratch copy.
template <typename Writer>
auto throughScratchFile(int sourceFd, int targetFd, const fs::path& shownName, Writer write) {
    std::string pattern = (fs::temp_directory_path() / "varnel-tags-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX with a unique name and creates the folder with
    // owner-only access.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw FileError(shownName, "cannot make a scratch folder: " + errnoText(errno));
    }
    const fs::path folder = pattern;
    // The destructor removes the folder on return and on throw, and ignores any failure to remove
    // it.
    struct Remover {
        fs::path folder;
        ~Remover() {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
    } remover{folder};
    const fs::path scratch = folder / ("scratch" + shownName.extension().string());
    {
        // O_EXCL makes the open fail if the name already exists, and 0600 keeps the file readable
        // only by its owner.
        FileDescriptor out(::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.get() < 0) {
            throw FileError(shownName, "cannot make a scratch file: " + errnoText(errno));
        }
        // out is closed at the end of this block, so the copy is complete before the writer opens
        // the scratch file.
        copyAll(sourceFd, out.get(), shownName);
    }
    auto result = write(scratch);
    // The scratch file is opened again after writing, so the tagged content is read from its
    // start.
    FileDescriptor in(openRegularFile(scratch));
    copyAll(in.get(), targetFd, shownName);
    return result;
}

}  // namespace

void WriteId3Tag(int sourceFd, int targetFd, const fs::path& shownName, ID3StructV2 tag) {
    throughScratchFile(sourceFd, targetFd, shownName, [&](const fs::path& file) {
        WriteId3Tag(file, tag);
        // The ID3 writer gives no result here; true only gives the template something to return.
        return true;
    });
}

bool WriteOggTag(int sourceFd, int targetFd, const fs::path& shownName, OGGTag tag) {
    return throughScratchFile(sourceFd, targetFd, shownName,
                              [&](const fs::path& file) { return WriteOggTag(file, tag); });
}

bool WriteWmaTag(int sourceFd, int targetFd, const fs::path& shownName, WMATagRecord record) {
    return throughScratchFile(sourceFd, targetFd, shownName,
                              [&](const fs::path& file) { return WriteWmaTag(file, record); });
}

}  // namespace varnel
