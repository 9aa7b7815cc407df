/*
 * Computes SHA-256 through OpenSSL's EVP interface, giving lower-case hex or checking bytes
 * against hex already held. A Sha256 object owns one EVP context for its whole life: add() may
 * feed it repeatedly, and hex() finalizes it, so nothing can be added afterwards. The one-shot
 * check bypasses that object, and the list search runs it piece by piece, stopping at the first
 * mismatch. OpenSSL failures surface as std::runtime_error.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace bm {

struct Sha256::Context {
    EVP_MD_CTX* md = nullptr;
};

namespace sha256_detail {

// The algorithm looked up once: started from EVP_sha256() each digest looks it up in the
// provider's tables again, which cost more than hashing the few hundred bytes of a journal note.
const EVP_MD* fetchedAlgorithm()
{
    // Initialised once even if threads race here; a failed fetch stays null, so later calls keep
    // using the fallback.
    static const EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
}

} // namespace sha256_detail

Sha256::Sha256()
    : m_context(new Context)
{
    m_context->md = EVP_MD_CTX_new();
    if (!m_context->md || EVP_DigestInit_ex(m_context->md, sha256_detail::fetchedAlgorithm(), nullptr) != 1) {
        // A throwing constructor never reaches the destructor, so both allocations are released
        // here; EVP_MD_CTX_free accepts null.
        EVP_MD_CTX_free(m_context->md);
        delete m_context;
        throw std::runtime_error("the SHA-256 digest could not be started");
    }
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context->md);
    delete m_context;
}

void Sha256::add(QByteArrayView bytes)
{
    // An empty view leaves the digest unchanged, and its possibly null pointer never reaches
    // OpenSSL.
    if (!bytes.isEmpty() && EVP_DigestUpdate(m_context->md, bytes.data(), static_cast<size_t>(bytes.size())) != 1)
        throw std::runtime_error("the SHA-256 digest failed");
}

void Sha256::takeStateOf(const Sha256& other)
{
    if (EVP_MD_CTX_copy_ex(m_context->md, other.m_context->md) != 1)
        throw std::runtime_error("the SHA-256 digest failed");
}

QByteArray Sha256::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(m_context->md, digest, &size) != 1)
        throw std::runtime_error("the SHA-256 digest failed");
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex();
}

bool sha256hexMatches(QByteArrayView bytes, QByteArrayView hex)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), static_cast<size_t>(bytes.size()), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("the SHA-256 digest failed");
    // Must precede the loop, which indexes hex unchecked: 32 digest bytes need exactly 64
    // characters.
    if (hex.size() != 2 * static_cast<qsizetype>(size))
        return false;
    static constexpr char kDigits[] = "0123456789abcdef";
    for (unsigned int i = 0; i < size; ++i) {
        // High nibble first: 0xa7 must read 'a' then '7', and an upper-case 'A' counts as a
        // mismatch.
        if (hex[2 * i] != kDigits[digest[i] >> 4] || hex[2 * i + 1] != kDigits[digest[i] & 0xf])
            return false;
    }
    return true;
}

std::future<size_t> firstSha256Mismatch(std::vector<std::pair<QByteArrayView, QByteArrayView>> pieces)
{
    // The task owns the list of views, not their bytes; a digest failure is rethrown by the
    // future's get().
    return std::async(std::launch::async | std::launch::deferred, [pieces = std::move(pieces)] {
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (!sha256hexMatches(pieces[i].first, pieces[i].second))
                return i;
        }
        return pieces.size();
    });
}

QByteArray sha256hex(QByteArrayView bytes)
{
    Sha256 hash;
    hash.add(bytes);
    return hash.hex();
}

} // namespace bm
