/*
 * Hands out one process-wide secret store, chosen at build time, unless a scoped replacement is in
 * place.
 */
#include "catalogue/SecretStore.h"

#if QUIBE_HAS_LIBSECRET
    #include "catalogue/LibsecretStore.h"
#endif

#include <atomic>

namespace zuv::beatport
{
namespace
{
std::atomic<SecretStore*> override { nullptr };

SecretStore& buildStore()
{
#if QUIBE_HAS_LIBSECRET
    // Constructed on first use, so not while a replacement answers every call.
    static LibsecretStore store;
#else
    static NullSecretStore store;
#endif
    return store;
}
} // namespace

SecretStore& secretStore()
{
    if (auto* replacement = override.load())
        return *replacement;

    return buildStore();
}

// Remembers the store replaced so far, null for none, for the destructor to put back.
ScopedSecretStore::ScopedSecretStore (SecretStore& replacement)
    : previous (override.exchange (&replacement))
{
}

ScopedSecretStore::~ScopedSecretStore()
{
    override.store (previous);
}
} // namespace zuv::beatport
