/*
 * Keeps a secret key on disk, sealed for the current user with the Windows data protection API.
 * create seals the key, writes it to a uniquely named temporary file, flushes it, and moves it
 * into place without replacing. When two processes race, both end up with the first key stored,
 * and an unreadable file is overwritten. read opens the file without following a reparse point,
 * unseals it, and accepts the key only at the expected size. Every buffer the API returns is wiped
 * before LocalFree releases it.
 */
#include "client/platform/win/winkeystore.h"

#include "client/platform/win/winhandle.h"

#include <QDir>
#include <QRandomGenerator>

#include <dpapi.h>

#include <memory>

namespace vc {

namespace {

// A sealed 32-byte key is a few hundred bytes; anything far larger is not ours.
constexpr DWORD kMaxFileBytes = 64 * 1024;

struct LocalFreeBytes {
    void operator()(BYTE* p) const { LocalFree(p); }
};

// The blob points into the array's own storage, so the array must outlive it; the const_cast is
// needed only because DATA_BLOB holds a non-const pointer.
DATA_BLOB blobOf(const QByteArray& bytes) {
    DATA_BLOB blob{};
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData()));
    return blob;
}

// The bytes are copied first, then the API's buffer is zeroed; owner frees it as the function
// returns.
QByteArray takeBlob(const DATA_BLOB& blob) {
    const std::unique_ptr<BYTE, LocalFreeBytes> owner(blob.pbData);
    QByteArray bytes(reinterpret_cast<const char*>(blob.pbData),
                     static_cast<qsizetype>(blob.cbData));
    SecureZeroMemory(blob.pbData, blob.cbData);
    return bytes;
}

QByteArray seal(const QByteArray& key) {
    DATA_BLOB in = blobOf(key);
    DATA_BLOB out{};
    // "vcwin" is stored as the description. With no extra entropy, any process of the same user
    // can unseal the data. UI_FORBIDDEN makes the call fail instead of prompting. A failure gives
    // an empty array.
    if (!CryptProtectData(&in, L"vcwin", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out))
        return {};
    return takeBlob(out);
}

QByteArray unseal(const QByteArray& sealed) {
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB out{};
    // An input from another user or machine, damaged, or empty fails here and gives an empty
    // array, which read then rejects by size.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return {};
    return takeBlob(out);
}

// The whole file, read without following a link; empty when it is none of ours.
QByteArray readFile(const QString& path) {
    const std::wstring name = win::wide(path);
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, so the attribute
    // check below can reject it.
    const win::UniqueKernelHandle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                   nullptr, OPEN_EXISTING,
                                                   FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    // Directories, links, empty files and files over kMaxFileBytes are refused, so the size fits
    // one buffer and one ReadFile.
    if (!GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
        info.nFileSizeHigh != 0 || info.nFileSizeLow == 0 || info.nFileSizeLow > kMaxFileBytes)
        return {};
    QByteArray bytes(static_cast<qsizetype>(info.nFileSizeLow), '\0');
    DWORD got = 0;
    // A short read counts as failure.
    if (!ReadFile(file.get(), bytes.data(), info.nFileSizeLow, &got, nullptr) ||
        got != info.nFileSizeLow)
        return {};
    return bytes;
}

// A new file holding `bytes`, flushed to disk; false when it exists or fails.
bool writeNewFile(const QString& path, const QByteArray& bytes) {
    const std::wstring name = win::wide(path);
    // CREATE_NEW fails when the name already exists, and share mode 0 keeps other handles out
    // while the file is written. FlushFileBuffers puts the bytes on disk before the move.
    const win::UniqueKernelHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr,
                                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    return WriteFile(file.get(), bytes.constData(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == static_cast<DWORD>(bytes.size()) && FlushFileBuffers(file.get());
}

} // namespace

WinKeyStore::WinKeyStore(QString folder) : m_folder(std::move(folder)) {}

QString WinKeyStore::path() const {
    return QDir::toNativeSeparators(m_folder + QLatin1Char('/') + kFileName);
}

QByteArray WinKeyStore::read(int size) const {
    if (m_folder.isEmpty())
        return {};
    // A missing or refused file gives empty bytes, which unseal to empty bytes and then fail the
    // size check.
    QByteArray key = unseal(readFile(path()));
    // A key of the wrong size, e.g. 16 bytes when 32 are asked for, is wiped before the empty
    // result is returned.
    if (key.size() != size) {
        SecureZeroMemory(key.data(), static_cast<SIZE_T>(key.size()));
        return {};
    }
    return key;
}

QByteArray WinKeyStore::create(const QByteArray& key) {
    // mkpath creates every missing folder in the chain.
    if (m_folder.isEmpty() || key.isEmpty() || !QDir().mkpath(m_folder))
        return {};
    const QByteArray sealed = seal(key);
    if (sealed.isEmpty())
        return {};
    // The process id and a random number make the temporary name unique per attempt.
    const QString temp = path() + QStringLiteral(".tmp.%1.%2")
                                      .arg(GetCurrentProcessId())
                                      .arg(QRandomGenerator::global()->generate());
    if (!writeNewFile(temp, sealed)) {
        DeleteFileW(win::wide(temp).c_str());
        return {};
    }
    const std::wstring from = win::wide(temp);
    const std::wstring to = win::wide(path());
    QByteArray stored = key;
    // Without MOVEFILE_REPLACE_EXISTING the move fails if the key file exists, which keeps an
    // earlier key.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        // Another process stored one meanwhile: use it. A damaged one is replaced.
        const QByteArray theirs = read(static_cast<int>(key.size()));
        // When the existing file cannot be read at this size, the temporary file replaces it; if
        // that also fails the result is empty.
        if (!theirs.isEmpty())
            stored = theirs;
        else if (!MoveFileExW(from.c_str(), to.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            stored.clear();
    }
    // After a successful move the temporary name is gone and this call does nothing; otherwise it
    // removes the leftover file.
    DeleteFileW(from.c_str());
    return stored;
}

} // namespace vc
