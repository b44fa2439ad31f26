// The Page's files as stored in the program (the data and their count are generated at build time).
#pragma once

#include <cstddef>

namespace brantelo {

struct EmbeddedFile {
    const char* path;  // where it is served, e.g. "/" or "/app.js"
    const char* name;  // the file's own name, whose extension gives its content type
    const char* data;
    std::size_t size;
};

extern const std::size_t kEmbeddedFileCount;
extern const EmbeddedFile kEmbeddedFiles[];

}  // namespace brantelo
