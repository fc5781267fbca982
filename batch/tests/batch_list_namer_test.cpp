#include "batch/batch_list_namer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/atomic_file.h"
#include "platform/os/c_locale.h"

namespace {

class BatchListNamerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = ::testing::TempDir() + "batch_list_namer_" + std::to_string(::getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        os::setSyncObserverForTesting({});
        os::setDiskSpaceForTesting(std::nullopt);
        std::filesystem::remove_all(folder);
    }

    std::string listName(int seq) const { return os::formatC("l_%02d.pks", seq); }

    // The list of place seq, written and synced without a name, as a batch worker leaves it.
    BatchWrittenList written(int seq) const {
        BatchWrittenList list;
        list.path = folder + "/" + listName(seq);
        list.writer = std::make_unique<os::AtomicFileWriter>();
        if (list.writer->open(list.path) == 0 && list.writer->write("list " + std::to_string(seq) + "\r\n"))
            list.writer->seal();
        return list;
    }

    // The names of the lists in the folder.
    std::set<std::string> named() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::set<std::string> firstLists(int n) const {
        std::set<std::string> names;
        for (int k = 0; k < n; ++k)
            names.insert(listName(k));
        return names;
    }

    std::string folder;
};

// Lists settled, as the done() calls tell them.
struct Settled {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> seqs;

    std::function<void()> note(int seq) {
        return [this, seq] {
            std::lock_guard lock(mutex);
            seqs.push_back(seq);
            changed.notify_all();
        };
    }
    bool has(int seq) { return std::find(seqs.begin(), seqs.end(), seq) != seqs.end(); }
    void waitFor(int seq) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return has(seq); });
    }
};

// Eight workers hand over forty lists in a shuffled order, each after a pause of its own; the
// run comes to the files one after the other. Every list is named only once the run has come
// to its file, whether it was ready long before or comes long after, so that the folder
// always holds the lists of the run's first files; the folder is synced never more than sixteen
// lists apart, and once more after the last.
TEST_F(BatchListNamerTest, ListsAreNamedInTheRunsOrderOnlyWhenTheRunComesToThem) {
    constexpr int kLists = 40;
    std::vector<BatchWrittenList> lists(kLists);
    std::vector<int> listsAtEachSync;
    std::mutex syncMutex;
    os::setSyncObserverForTesting([&](const std::string& path) {
        std::error_code error;
        if (!std::filesystem::equivalent(path, folder, error))
            return;
        std::lock_guard lock(syncMutex);
        listsAtEachSync.push_back(static_cast<int>(named().size()));
    });
    Settled settled;
    std::vector<int> order(kLists);
    for (int k = 0; k < kLists; ++k)
        order[static_cast<std::size_t>(k)] = k;
    std::uint64_t s = 42;
    for (int k = kLists - 1; k > 0; --k) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        std::swap(order[static_cast<std::size_t>(k)], order[static_cast<std::size_t>((s >> 33) % (k + 1))]);
    }
    {
        BatchListNamer namer;
        std::atomic<int> nextJob{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < 8; ++w)
            workers.emplace_back([&, w] {
                for (int j = nextJob++; j < kLists; j = nextJob++) {
                    const int seq = order[static_cast<std::size_t>(j)];
                    std::this_thread::sleep_for(std::chrono::microseconds(((seq * 7 + w) % 5) * 300));
                    lists[static_cast<std::size_t>(seq)] = written(seq);
                    namer.offer(seq, &lists[static_cast<std::size_t>(seq)], settled.note(seq));
                }
            });
        for (int seq = 0; seq < kLists; ++seq) {
            // Before the run comes to the file nothing of it is named, however early it was written.
            EXPECT_EQ(named(), firstLists(seq)) << seq;
            namer.release(seq);
            settled.waitFor(seq);
            EXPECT_EQ(lists[static_cast<std::size_t>(seq)].state, BatchListState::Named) << seq;
            EXPECT_EQ(named(), firstLists(seq + 1)) << seq;
        }
        for (std::thread& t : workers)
            t.join();
        EXPECT_TRUE(namer.finish().empty());
    }
    os::setSyncObserverForTesting({});
    ASSERT_FALSE(listsAtEachSync.empty());
    EXPECT_EQ(listsAtEachSync.back(), kLists);
    for (std::size_t k = 1; k < listsAtEachSync.size(); ++k)
        EXPECT_LE(listsAtEachSync[k] - listsAtEachSync[k - 1], kMostListsPerFolderSync) << k;
}

// A stop names nothing more: the lists waiting, and those handed over after it, are left
// without a name and nothing of them is in the folder.
TEST_F(BatchListNamerTest, AStopLeavesEveryWaitingListWithoutAName) {
    std::vector<BatchWrittenList> lists(6);
    Settled settled;
    BatchListNamer namer;
    for (int seq = 0; seq < 4; ++seq) {
        lists[static_cast<std::size_t>(seq)] = written(seq);
        namer.offer(seq, &lists[static_cast<std::size_t>(seq)], settled.note(seq));
    }
    namer.release(0);
    settled.waitFor(0);
    namer.stop();
    namer.release(1);
    lists[5] = written(5);
    namer.offer(5, &lists[5], settled.note(5));
    EXPECT_TRUE(namer.finish().empty());
    EXPECT_EQ(settled.seqs.size(), 5u);
    EXPECT_EQ(lists[0].state, BatchListState::Named);
    for (int seq : {1, 2, 3, 5})
        EXPECT_EQ(lists[static_cast<std::size_t>(seq)].state, BatchListState::Unnamed) << seq;
    EXPECT_EQ(named(), firstLists(1));
    // A file without a list is settled at once.
    bool done = false;
    namer.offer(4, nullptr, [&done] { done = true; });
    EXPECT_TRUE(done);
}

// A list that cannot be named is the failure of its own file, with the system's words; a full
// disk also names no later list, where a list blocked by a folder in its place lets the next
// ones be named.
TEST_F(BatchListNamerTest, AFailedListSaysWhyAndAFullDiskNamesNothingAfterIt) {
    std::vector<BatchWrittenList> lists(6);
    Settled settled;
    BatchListNamer namer;
    std::filesystem::create_directories(folder + "/" + listName(1));
    for (int seq = 0; seq < 6; ++seq) {
        if (seq == 3)
            os::setDiskSpaceForTesting(0);
        lists[static_cast<std::size_t>(seq)] = written(seq);
        os::setDiskSpaceForTesting(std::nullopt);
    }
    for (int seq = 5; seq >= 0; --seq)
        namer.offer(seq, &lists[static_cast<std::size_t>(seq)], settled.note(seq));
    for (int seq = 0; seq < 6; ++seq) {
        namer.release(seq);
        settled.waitFor(seq);
    }
    EXPECT_TRUE(namer.finish().empty());
    const std::vector<BatchListState> states = {BatchListState::Named,   BatchListState::Failed,
                                                BatchListState::Named,   BatchListState::Failed,
                                                BatchListState::Unnamed, BatchListState::Unnamed};
    for (std::size_t k = 0; k < states.size(); ++k)
        EXPECT_EQ(lists[k].state, states[k]) << k;
    EXPECT_EQ(lists[1].cause, "Not a regular file");
    EXPECT_EQ(lists[1].error, EISDIR);
    EXPECT_EQ(lists[3].cause, "No space left on device");
    EXPECT_EQ(lists[3].error, ENOSPC);
    EXPECT_EQ(named(), (std::set<std::string>{listName(0), listName(1), listName(2)}));
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/" + listName(1)));
}

} // namespace
