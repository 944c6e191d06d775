#pragma once
// The two kinds of benchmark store, made into an empty data directory.

#include <cstddef>
#include <filesystem>

namespace tesmora::bench {

// Bumped whenever what the generators make changes, so that stores made before are not reused.
inline constexpr int corpus_version = 1;

// Notes of about 1 KB written directly through the store.
void make_synthetic_store(const std::filesystem::path& dir, std::size_t notes);

// Writes a generated Evernote export of `notes` notes into `folder` (one .enex file per notebook).
void write_enex_corpus(const std::filesystem::path& folder, std::size_t notes);

// The corpus of write_enex_corpus imported by the importer, then used for a while: some notes moved
// to the trash, some analysed by the model, some with photos.
void make_enex_store(const std::filesystem::path& dir, std::size_t notes);

} // namespace tesmora::bench
