// The Page's files as stored in the program (generated at build time).
#pragma once

#include <cstddef>

namespace brantelo {

struct EmbeddedFile {
    const char* path;
    const char* content_type;
    const char* data;
    std::size_t size;
};

inline constexpr std::size_t kEmbeddedFileCount = 6;
extern const EmbeddedFile kEmbeddedFiles[kEmbeddedFileCount];

}  // namespace brantelo
