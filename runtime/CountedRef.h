#pragma once

#include <utility>

namespace runtime {

// A counted hold on an object that counts its own holds (`hold()`, and `release()`, which frees it with the last),
// for the main thread's shared texts: no atomic counts, no control block.
template <class T>
class CountedRef {
public:
    CountedRef() = default;
    explicit CountedRef(T* object) : object_(object) {
        if (object_) object_->hold();
    }
    CountedRef(const CountedRef& other) : CountedRef(other.object_) {}
    CountedRef(CountedRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    CountedRef& operator=(CountedRef other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~CountedRef() {
        if (object_) object_->release();
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

}  // namespace runtime
