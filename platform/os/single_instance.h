// One running copy of a program per user.
//
// The first copy holds a lock file in the user's runtime folder and listens on
// a local socket beside it. A later copy finds the lock taken, asks the first
// copy to come to the front through the socket, and ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace os {

class SingleInstance {
public:
    // Takes the lock <runtime folder>/<programName>.lock; the first holder
    // also listens on <runtime folder>/<programName>.sock (mode 0600).
    explicit SingleInstance(const std::string& programName);
    // The same in a given folder.
    SingleInstance(const std::string& programName, const std::string& folder);
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another copy holds the lock. When the lock cannot be checked
    // at all (no usable runtime folder) this is false: better two copies than none.
    bool anotherInstanceRuns() const { return anotherRuns_; }
    // True when this object holds the lock.
    bool holdsLock() const { return lockFd_ >= 0; }

    // Called on the user-interface thread (through the posted-call queue)
    // when a later copy asks this one to come to the front.
    void setRaiseHandler(std::function<void()> handler);

    // From a later copy: asks the copy holding the lock to come to the front.
    // True when the request was delivered.
    bool askOtherToRaise() const;

    // The message a later copy sends.
    static constexpr const char* kRaiseRequest = "raise\n";

private:
    struct Shared;

    void open(const std::string& programName, const std::string& folder);
    void startListening();
    void listen();

    std::string socketPath_;
    int lockFd_ = -1;
    bool anotherRuns_ = false;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::shared_ptr<Shared> shared_;
    std::thread listener_;
};

} // namespace os
