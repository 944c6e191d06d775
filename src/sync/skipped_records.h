#pragma once
// The records this device received but could not apply, kept so that the status can tell the user
// about them. The same record often arrives twice (pulled from a peer and pushed by it), so each
// is known by a digest of its plain text and counted once.

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tesmora::sync {

class SkippedRecords
{
public:
    void add(const std::vector<std::string>& digests)
    {
        std::lock_guard lock(mutex_);
        digests_.insert(digests.begin(), digests.end());
    }
    std::size_t count() const
    {
        std::lock_guard lock(mutex_);
        return digests_.size();
    }

private:
    mutable std::mutex mutex_;
    std::set<std::string> digests_;
};

} // namespace tesmora::sync
