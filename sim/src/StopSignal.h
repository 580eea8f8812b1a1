#pragma once

namespace zksim {

// An eventfd that every serving thread polls; once raised it stays readable.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Raise();
    // Waits up to `ms` for the signal; true when raised.
    bool WaitFor(int ms) const;

private:
    int fd_;
};

}  // namespace zksim
