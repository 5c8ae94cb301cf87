#pragma once

namespace quiltor {

// Sets a flag of the thread's for as long as it lives and gives it back its value at the end, so
// that such scopes nest.
class ThreadFlagScope {
public:
    explicit ThreadFlagScope(bool& flag) : flag_(flag), was_(flag) { flag = true; }
    ~ThreadFlagScope() { flag_ = was_; }
    ThreadFlagScope(const ThreadFlagScope&) = delete;
    ThreadFlagScope& operator=(const ThreadFlagScope&) = delete;

private:
    bool& flag_;
    bool was_;
};

} // namespace quiltor
