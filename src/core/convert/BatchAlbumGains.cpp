#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "base/AtomicFile.h"
#include "convert/BatchConverter.h"
#include "joblist/JobList.h"
#include "joblist/JobTexts.h"

namespace varnel {

void BatchConverter::keepForAlbum(int row, media::LoudnessMeter meter, AudioFileinfo published) {
    meter.finish();
    AlbumGains& albums = lane_ && lane_->albums != nullptr ? *lane_->albums : albums_;
    const std::string key = albumKey(published);
    albums.add(key, {row, outputFile_, std::move(published), std::move(meter)});
}

void BatchConverter::writeAlbumGains() {
    if (albums_.empty()) {
        return;
    }
    // An album with a row that did not finish (failed, stopped, skipped or
    // never reached) would get the values of some of its songs only.
    std::set<std::string> incomplete;
    for (const int row : runRows_) {
        if (services_.jobs->row(row).status != kStatusFinish) {
            incomplete.insert(albumKey(services_.jobs->info(row)));
        }
    }
    const std::vector<AlbumGains::Rewrite> rewrites = albums_.rewrites(incomplete);
    albums_.clear();
    const auto step = [this](const std::string& text) {
        if (services_.showStep) {
            services_.showStep(text);
        }
    };
    const std::size_t count = rewrites.size();
    for (std::size_t done = 0; done < count; ++done) {
        pump();
        if (!converting_) {
            warnOnce("the run was stopped before every album got its values: " +
                     std::to_string(count - done) + " of " + std::to_string(count) +
                     " outputs have their track's only");
            break;
        }
        step("Writing album gain " + std::to_string(done + 1) + " of " + std::to_string(count));
        progress(static_cast<int>(done * 10000 / count));
        try {
            addAlbumGain(rewrites[done]);
        } catch (const Error& e) {
            // The output is whole with its track's values; the user learns
            // which one lacks its album's.
            warnOnce(e.what());
        }
    }
    step({});
}

void BatchConverter::addAlbumGain(const AlbumGains::Rewrite& rewrite) {
    const std::string& file = rewrite.outputFile;
    const std::string doing = "Cannot add the album gain to";
    // The output as the run published it, never what a link put there leads to.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        throw FileError(describe(doing, file, errnoText(errno)));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        throw FileError(describe(doing, file, "not a regular file"));
    }
    // A copy with every tag and the album's values beside the track's takes
    // the output's place in one rename: a crash leaves the old or the new whole.
    AtomicFile rewritten(file, AtomicFile::Mode::CreateNew);
    services_.copyTags(fd, rewritten.fd(), file, rewrite.info);
    if (beforeAlbumRewrite_) {
        beforeAlbumRewrite_(file);
    }
    rewritten.replaceAs(std::filesystem::path(file).filename());
}

}  // namespace varnel
