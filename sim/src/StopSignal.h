#pragma once

namespace zksim {

// An eventfd that the serving thread waits on; once raised it stays readable.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Raise();

private:
    int fd_;
};

}  // namespace zksim
