#include "joblist/JobList.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

#include "base/Error.h"
#include "base/FolderWalk.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;

namespace varnel {
namespace {

using Clock = std::chrono::steady_clock;

// How often an add lets the user interface run while its files are measured.
constexpr auto kPumpEvery = std::chrono::milliseconds(25);
// The rows of one insertion: the first ones at once, so that something shows,
// then more the more there are, up to this many.
constexpr int kLargestBatch = 1000;

int batchSize(int addedSoFar) {
    return std::clamp(addedSoFar / 8, 1, kLargestBatch);
}

}  // namespace

JobList::JobList(JobListServices services) : services_(std::move(services)) {}

void JobList::pump() const {
    if (services_.pump) {
        services_.pump();
    }
}

void JobList::setStatus(int index, const std::string& status) {
    JobRow& row = rows_.at(static_cast<std::size_t>(index));
    row.status = status;
    // The value measured before describes an output this conversion replaces.
    if (status == kStatusConverting) {
        row.loudness.reset();
    }
    if (listener_) {
        listener_->rowChanged(index);
    }
}

void JobList::setLoudness(int index, std::optional<float> lufs) {
    rows_.at(static_cast<std::size_t>(index)).loudness = lufs;
    if (listener_) {
        listener_->rowChanged(index);
    }
}

void JobList::setStatuses(const std::vector<int>& rows, const std::string& status) {
    if (rows.empty()) {
        return;
    }
    for (const int row : rows) {
        rows_.at(static_cast<std::size_t>(row)).status = status;
    }
    const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
    if (listener_) {
        listener_->rowsChanged(*low, *high - *low + 1);
    }
}

void JobList::setInfo(int index, const AudioFileinfo& info) {
    infos_.at(static_cast<std::size_t>(index)) = info;
    if (listener_) {
        listener_->rowChanged(index);
    }
}

void JobList::setCaption(int index, const std::string& caption) {
    rows_.at(static_cast<std::size_t>(index)).caption = caption;
    if (listener_) {
        listener_->rowChanged(index);
    }
}

void JobList::addFiles(const std::vector<std::string>& paths) {
    addInOrder(paths, {});
}

void JobList::addFolder(const std::string& folder, bool subFolders) {
    if (folder.empty()) {
        return;
    }
    const AddScope scope(*this);
    // The whole list first, so that the add can tell how far it has come. A
    // large or slow folder is listed beside the pump, so the window answers.
    const auto list = [&folder, subFolders] {
        std::vector<std::string> entries;
        walkFolder(folder, subFolders, [&](const fs::path& entry) {
            if (isFolderExtension(lowerExtension(entry))) {
                entries.push_back(entry.string());
            }
        });
        return entries;
    };
    std::vector<std::string> entries;
    if (services_.pump) {
        auto walk = std::async(std::launch::async, list);
        while (walk.wait_for(kPumpEvery) != std::future_status::ready) {
            pump();
        }
        entries = walk.get();
    } else {
        entries = list();
    }
    if (!cancelAdd_) {
        addInOrder(entries, folder);
    }
}

void JobList::addFilesFrom(const std::string& folder, const std::vector<std::string>& paths) {
    addInOrder(paths, folder);
}

std::vector<ProbePool::Probe> JobList::makeProbes(int files) {
    std::vector<ProbePool::Probe> probes;
    const auto* videoDuration = &services_.videoDuration;
    if (!services_.makeProbe) {
        // The list's own reader: one worker, the only one using it.
        probes.emplace_back([this, videoDuration](const std::string& path) {
            return probeFile(path,
                             ProbeTools{services_.reader, &services_.readTags, videoDuration});
        });
        return probes;
    }
    const int wanted = services_.workers ? services_.workers() : 1;
    const int workers = std::clamp(std::min(wanted, files), 1, 64);
    for (int i = 0; i < workers; ++i) {
        auto tools = std::make_shared<WorkerProbe>(services_.makeProbe());
        probes.emplace_back([tools, videoDuration](const std::string& path) {
            return probeFile(path,
                             ProbeTools{tools->reader.get(), &tools->readTags, videoDuration});
        });
    }
    return probes;
}

bool JobList::take(ProbedFile&& probed, const std::string& from) {
    if (probed.failure) {
        std::rethrow_exception(probed.failure);
    }
    if (probed.refusal) {
        if (services_.inform) {
            services_.inform(*probed.refusal);
        }
        return false;
    }
    probed.row.addedFrom = from;
    rows_.push_back(std::move(probed.row));
    infos_.push_back(std::move(probed.info));
    return true;
}

void JobList::tellInserted(int first) {
    if (listener_ && count() > first) {
        listener_->rowsInserted(first, count() - first);
    }
}

void JobList::addInOrder(const std::vector<std::string>& paths, const std::string& from) {
    const int total = static_cast<int>(paths.size());
    if (total == 0) {
        return;
    }
    const AddScope scope(*this);

    ProbePool pool(paths, makeProbes(total));
    // Rows appended since the listener was last told; it hears of them before
    // anything else can run (the pump, a message box), so a Remove or Clear
    // in between always sees the list as the view does.
    int unannounced = count();
    int added = 0;
    auto lastPump = Clock::now();
    const auto announce = [&] {
        tellInserted(unannounced);
        unannounced = count();
    };
    const auto pumpNow = [&] {
        announce();
        pump();
        // A Clear or another add may have run meanwhile.
        unannounced = count();
        lastPump = Clock::now();
    };
    try {
        for (int done = 0; done < total;) {
            if (cancelAdd_) {
                break;
            }
            const auto untilPump = kPumpEvery - (Clock::now() - lastPump);
            const auto wait =
                services_.pump
                    ? std::max(std::chrono::milliseconds(0),
                               std::chrono::duration_cast<std::chrono::milliseconds>(untilPump))
                    : std::chrono::milliseconds(1000);
            std::optional<ProbedFile> probed = pool.next(wait);
            if (!probed) {
                if (services_.pump && Clock::now() - lastPump >= kPumpEvery) {
                    pumpNow();
                }
                continue;
            }
            if (addProgress_ && !addProgress_(done, total)) {
                break;
            }
            ++done;
            if (probed->refusal || !probed->warnings.empty() || probed->failure) {
                // The user hears of it with every row before it in the list.
                announce();
                const std::vector<std::string> warnings = std::move(probed->warnings);
                if (take(std::move(*probed), from)) {
                    ++added;
                }
                announce();
                if (services_.warn) {
                    for (const std::string& warning : warnings) {
                        services_.warn(warning);
                    }
                }
                unannounced = count();
            } else if (take(std::move(*probed), from)) {
                ++added;
            }
            if (count() - unannounced >= batchSize(added) ||
                (services_.pump && Clock::now() - lastPump >= kPumpEvery)) {
                pumpNow();
            }
        }
    } catch (...) {
        announce();
        throw;
    }
    announce();
}

bool JobList::addByAudioProbe(const std::string& path) {
    const int first = count();
    const bool added = take(probeAudioFile(path, ProbeTools{services_.reader, &services_.readTags,
                                                            &services_.videoDuration}),
                            {});
    tellInserted(first);
    return added;
}

void JobList::addByVideoProbe(const std::string& path) {
    const int first = count();
    take(probeVideoFile(
             path, ProbeTools{services_.reader, &services_.readTags, &services_.videoDuration}),
         {});
    tellInserted(first);
}

void JobList::restoreRows(std::vector<JobRow> rows, std::vector<AudioFileinfo> infos) {
    if (rows.size() != infos.size()) {
        throw Error("internal error: restored rows and records differ in number");
    }
    if (rows.empty()) {
        return;
    }
    const int first = count();
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    infos_.insert(infos_.end(), std::make_move_iterator(infos.begin()),
                  std::make_move_iterator(infos.end()));
    if (listener_) {
        listener_->rowsInserted(first, count() - first);
    }
}

void JobList::removeSelected(const std::function<bool(int)>& selected) {
    if (services_.converting && services_.converting()) {
        return;
    }
    // Ask about every row before removing any, so that positions mean the
    // rows as they were when the user chose them.
    std::vector<bool> remove(rows_.size());
    for (int i = 0; i < count(); ++i) {
        remove[static_cast<std::size_t>(i)] = selected(i);
    }
    // From the end, a run of selected rows at a time: removing all of a long
    // list is one erase, not one per row.
    for (int end = count(); end > 0;) {
        if (!remove[static_cast<std::size_t>(end - 1)]) {
            --end;
            continue;
        }
        int first = end - 1;
        while (first > 0 && remove[static_cast<std::size_t>(first - 1)]) {
            --first;
        }
        rows_.erase(rows_.begin() + first, rows_.begin() + end);
        infos_.erase(infos_.begin() + first, infos_.begin() + end);
        if (listener_) {
            listener_->rowsRemoved(first, end - first);
        }
        end = first;
    }
}

void JobList::clear() {
    if ((services_.converting && services_.converting()) || rows_.empty()) {
        return;
    }
    const int n = count();
    rows_.clear();
    infos_.clear();
    if (listener_) {
        listener_->rowsRemoved(0, n);
    }
}

}  // namespace varnel
