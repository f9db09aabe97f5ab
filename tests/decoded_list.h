// What object_dump decodes, as README.md, the man page and the package
// description list it: the words of decoded_chunks (common/chunk_ids.h),
// object ids first, then mesh ids. tools/regenerate.sh writes it into them,
// and a test holds them to it.
#pragma once

#include "chunk_ids.h"

#include <string>
#include <vector>

inline std::string decoded_list()
{
    std::string list;
    for (bool mesh : {false, true}) {
        std::vector<std::string> words;
        for (const DecodedChunk& decoded : decoded_chunks)
            if (is_mesh_chunk(decoded.id) == mesh)
                words.push_back(decoded.holds);
        list += mesh ? ", and each mesh's " : "the object's ";
        for (size_t i = 0; i < words.size(); ++i)
            list += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    }
    return list;
}
