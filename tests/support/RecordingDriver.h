/*
 * Loads a recording driver library, binds its Rec_ entry points, and lets a test program the
 * library's answers and read back the calls it recorded. dlopen on a path that is already loaded
 * returns the same copy, and the constructor then resets its log, so each test starts from no
 * recorded calls and the default results.
 */
#pragma once

// Test access to a recording driver library that the driver layer loads: the
// test opens the same file, so both share one copy of the library's state.

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingDriverApi.h"

namespace zktest {

// Folders of the test libraries (set by CMake).
inline const std::string kRecordingFolder = ZK_TESTLIB_DIR "/recording";
inline const std::string kNoGetConfigFolder = ZK_TESTLIB_DIR "/nogetconfig";
inline const std::string kNotALibraryFolder = ZK_TESTLIB_DIR "/notalib";
inline const std::string kEmptyFolder = ZK_TESTLIB_DIR "/empty";

class RecordingDriver {
public:
    explicit RecordingDriver(const std::string& fileName,
                             const std::string& folder = kRecordingFolder) {
        // RTLD_NOW resolves every symbol at open, so a library with unresolved references fails
        // here with dlerror's text.
        handle_ = dlopen((folder + "/" + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) throw std::runtime_error(dlerror());
        reset_ = Get<RecResetFn>("Rec_Reset");
        callCount_ = Get<RecCallCountFn>("Rec_CallCount");
        call_ = Get<RecCallFn>("Rec_Call");
        setResult_ = Get<RecSetResultFn>("Rec_SetResult");
        setSend_ = Get<RecSetSendFn>("Rec_SetSend");
        setHandles_ = Get<RecSetHandlesFn>("Rec_SetHandles");
        reset_();
    }
    // dlclose only drops this reference; the library's state remains while the driver layer still
    // has it open.
    ~RecordingDriver() { dlclose(handle_); }
    RecordingDriver(const RecordingDriver&) = delete;
    RecordingDriver& operator=(const RecordingDriver&) = delete;

    void Reset() { reset_(); }
    void SetResult(const char* entry, uint32_t result) { setResult_(entry, result); }
    void SetSend(uint32_t status, uint32_t d1, const std::vector<uint32_t>& slots,
                 uint32_t received = 0) {
        // The library keeps at most 1024 slots and ignores the rest.
        setSend_(status, d1, slots.data(), static_cast<uint32_t>(slots.size()), received);
    }
    void SetHandles(uint32_t init, uint32_t done) { setHandles_(init, done); }

    std::vector<RecordedCall> Calls() const {
        std::vector<RecordedCall> calls;
        // The library stores at most REC_MAX_CALLS (64) calls and writes later ones to one scratch
        // record, so this list never holds more than 64 entries.
        for (uint32_t i = 0; i < callCount_(); ++i) calls.push_back(*call_(i));
        return calls;
    }
    // Entry names in call order, leaving out Error (texts are asked for freely).
    std::vector<std::string> Sequence() const {
        std::vector<std::string> names;
        for (const auto& c : Calls())
            if (std::string(c.Entry) != "Error") names.emplace_back(c.Entry);
        return names;
    }
    // Exact match on the entry name, e.g. "Send".
    std::vector<RecordedCall> CallsOf(const std::string& entry) const {
        std::vector<RecordedCall> calls;
        for (const auto& c : Calls())
            if (entry == c.Entry) calls.push_back(c);
        return calls;
    }

private:
    // Throws when the library lacks the symbol, so a library built without the Rec_ entries is
    // refused in the constructor.
    template <typename Fn>
    Fn Get(const char* name) {
        void* symbol = dlsym(handle_, name);
        if (symbol == nullptr) throw std::runtime_error(std::string("missing ") + name);
        return reinterpret_cast<Fn>(symbol);
    }

    void* handle_ = nullptr;
    RecResetFn reset_ = nullptr;
    RecCallCountFn callCount_ = nullptr;
    RecCallFn call_ = nullptr;
    RecSetResultFn setResult_ = nullptr;
    RecSetSendFn setSend_ = nullptr;
    RecSetHandlesFn setHandles_ = nullptr;
};

}  // namespace zktest
