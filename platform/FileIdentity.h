#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

namespace pbk {

// What a file held when it was read, so that a writer can tell before writing it back whether anyone has
// changed it since: its length and a digest of every byte. The device and inode are left out on purpose:
// share clients (FUSE mounts) renumber the inodes of files that nobody touched. Nor is its time part of
// it: a share client may report it differently from one look to the next, and a file whose bytes are as
// they were has lost nothing to anyone. What matters is the content.
struct FileIdentity {
    qint64 size = 0;
    QByteArray digest;
};

// The digest an identity keeps of a file's bytes.
constexpr auto kIdentityDigest = QCryptographicHash::Sha256;

// The identity of a file that holds exactly these bytes.
inline FileIdentity identityOf(QByteArrayView bytes) {
    return {bytes.size(), QCryptographicHash::hash(bytes, kIdentityDigest)};
}

// True when both name the same bytes.
inline bool sameContent(const FileIdentity& a, const FileIdentity& b) {
    return a.size == b.size && a.digest == b.digest;
}

} // namespace pbk
