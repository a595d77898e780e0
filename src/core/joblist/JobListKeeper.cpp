#include "joblist/JobListKeeper.h"

#include <memory>
#include <system_error>
#include <vector>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/Paths.h"
#include "base/RegularFile.h"
#include "joblist/JobList.h"
#include "joblist/JobListFile.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;

namespace varnel {
namespace {

// Only a file that is surely not there reads as gone: one behind a folder
// without permission, or on a disk that fails, is left to the conversion to
// name with its cause.
bool isGone(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    return status.type() == fs::file_type::not_found;
}

}  // namespace

JobListKeeper::JobListKeeper(JobList& jobs, fs::path file) : jobs_(jobs), file_(std::move(file)) {}

JobListKeeper::~JobListKeeper() {
    if (pending_.valid()) {
        pending_.wait();
    }
}

fs::path JobListKeeper::defaultFile() {
    return stateFolder() / "joblist";
}

fs::path JobListKeeper::asideFile() const {
    fs::path aside = file_;
    aside += ".bad";
    return aside;
}

void JobListKeeper::setEnabled(bool enabled) {
    if (held_) {
        return;
    }
    if (enabled && !enabled_) {
        dirty_ = true;
        lastWrite_.reset();
    }
    enabled_ = enabled;
    if (!enabled) {
        dirty_ = false;
        // A write under way would bring the file back.
        if (pending_.valid()) {
            pending_.wait();
            pending_ = {};
        }
        std::error_code ec;
        fs::remove(file_, ec);
        if (ec) {
            throw FileError(describe("Cannot remove the saved job list", file_, ec.message()));
        }
    }
}

std::optional<std::string> JobListKeeper::restore() {
    if (!enabled_) {
        return std::nullopt;
    }
    // Temporaries of a write that a kill cut short.
    removeAbandonedTemporaries(file_.parent_path());
    std::vector<SavedRow> saved;
    try {
        const std::optional<std::string> bytes = readRegularFileIfPresent(
            file_, kMaxJobListBytes, "a saved job list", "Cannot read the saved job list");
        if (!bytes) {
            return std::nullopt;
        }
        saved = decodeJobList(*bytes, file_);
    } catch (const Error& e) {
        std::string message = e.what();
        std::error_code ec;
        fs::rename(file_, asideFile(), ec);
        if (ec) {
            // Kept where it is, and not replaced by a write of this run.
            enabled_ = false;
            held_ = true;
            return message + "\nIt cannot be put aside as " + asideFile().string() + " (" +
                   ec.message() + "), so the list is not kept until the next start.";
        }
        return message + "\nIt was put aside as " + asideFile().string() +
               "; the list starts empty.";
    }
    std::vector<JobRow> rows;
    std::vector<AudioFileinfo> infos;
    rows.reserve(saved.size());
    infos.reserve(saved.size());
    for (SavedRow& row : saved) {
        if (isGone(row.row.path)) {
            row.row.status = kStatusMissing;
        } else if (row.row.status == kStatusMissing) {
            row.row.status = kStatusUnconvert;
        }
        rows.push_back(std::move(row.row));
        infos.push_back(std::move(row.info));
    }
    jobs_.restoreRows(std::move(rows), std::move(infos));
    return std::nullopt;
}

bool JobListKeeper::tick(Clock::time_point now) {
    if (pending_.valid()) {
        if (pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return false;
        }
        collectWrite();
    }
    if (!enabled_ || !dirty_ || (lastWrite_ && now - *lastWrite_ < kInterval)) {
        return false;
    }
    write(now);
    return true;
}

void JobListKeeper::collectWrite() {
    std::future<void> done = std::move(pending_);
    pending_ = {};
    try {
        done.get();
    } catch (...) {
        // What that write held is written with the next one.
        dirty_ = true;
        throw;
    }
}

void JobListKeeper::waitForWrite() {
    if (pending_.valid()) {
        pending_.wait();
        collectWrite();
    }
}

std::optional<JobListKeeper::Clock::duration> JobListKeeper::dueIn(Clock::time_point now) const {
    if (pending_.valid()) {
        // Looked at again soon to tell how it ended.
        return std::chrono::milliseconds(100);
    }
    if (!enabled_ || !dirty_) {
        return std::nullopt;
    }
    if (!lastWrite_ || now - *lastWrite_ >= kInterval) {
        return Clock::duration::zero();
    }
    return kInterval - (now - *lastWrite_);
}

void JobListKeeper::flush(Clock::time_point now) {
    waitForWrite();
    if (enabled_ && dirty_) {
        write(now);
        waitForWrite();
    }
}

void JobListKeeper::write(Clock::time_point now) {
    // A failed write is tried again a second later, not at every change.
    lastWrite_ = now;
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    if (ec) {
        throw FileError(describe("Cannot save the job list", file_,
                                 "cannot create its folder: " + ec.message()));
    }
    JobListWriter writer(lastBytes_ + lastBytes_ / 8);
    for (int i = 0; i < jobs_.count(); ++i) {
        writer.add(jobs_.row(i), jobs_.info(i), file_);
    }
    auto bytes = std::make_shared<std::string>(writer.takeBody(file_));
    lastBytes_ = bytes->size() + 4;
    dirty_ = false;
    // The checksum of a long list takes a while too: it is made there.
    pending_ = std::async(std::launch::async, [file = file_, bytes] {
        sealJobList(*bytes);
        writeFileAtomically(file, bytes->data(), bytes->size());
    });
}

void recheckMissingRows(JobList& jobs) {
    for (int i = 0; i < jobs.count(); ++i) {
        if (jobs.row(i).status == kStatusMissing && !isGone(jobs.row(i).path)) {
            jobs.setStatus(i, kStatusUnconvert);
        }
    }
}

}  // namespace varnel
