#pragma once

// Owners of Win32 handles and the UTF-16 crossing; every Windows backend uses
// these, so no handle outlives its scope and no text goes through the ANSI code page.

#include <QString>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vc::win {

// One owner for any handle kind: Traits gives the empty value and the closer.
template <typename Traits> class UniqueHandle {
public:
    using Handle = typename Traits::Handle;
    UniqueHandle() = default;
    explicit UniqueHandle(Handle h) : h_(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : h_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    Handle get() const { return h_; }
    explicit operator bool() const { return Traits::valid(h_); }
    Handle release() {
        Handle h = h_;
        h_ = Traits::empty();
        return h;
    }
    void reset(Handle h = Traits::empty()) {
        if (Traits::valid(h_))
            Traits::close(h_);
        h_ = h;
    }

private:
    Handle h_ = Traits::empty();
};

struct KernelTraits { // CreateEvent, OpenProcess, thread handles: empty is null
    using Handle = HANDLE;
    static Handle empty() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void close(Handle h) { CloseHandle(h); }
};
// A snapshot or file handle reports failure as INVALID_HANDLE_VALUE; valid()
// treats both as empty, so one kind covers both.
using UniqueKernelHandle = UniqueHandle<KernelTraits>;

// A handle kind whose empty value is null, closed by `Close`.
template <typename H, void (*Close)(H)> struct NullHandleTraits {
    using Handle = H;
    static Handle empty() { return nullptr; }
    static bool valid(Handle h) { return h != nullptr; }
    static void close(Handle h) { Close(h); }
};

inline void closeRegKey(HKEY key) {
    RegCloseKey(key);
}
using UniqueRegKey = UniqueHandle<NullHandleTraits<HKEY, &closeRegKey>>;

// Text across the Win32 boundary: UTF-16 both ways.
inline std::wstring wide(const QString& text) {
    return text.toStdWString();
}
inline QString fromWide(const wchar_t* text) {
    return text ? QString::fromWCharArray(text) : QString();
}
inline QString fromWide(const wchar_t* text, qsizetype length) {
    return text ? QString::fromWCharArray(text, length) : QString();
}

// The system's text for a Win32 error code, without the trailing line break.
QString systemErrorText(DWORD code);

} // namespace vc::win
