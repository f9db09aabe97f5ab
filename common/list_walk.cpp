#include "list_walk.h"

#include "output.h"

namespace {

// The place of a problem, as "%08llX" shows it.
Hex list_walk_place(uint64_t offset) { return hex(offset, 8); }

// Whether a header and the payload its size announces run past the
// `remaining` bytes of the list or member that holds it.
bool runs_past(const ChunkHeader& header, uint32_t remaining) { return remaining < 8 || header.size > remaining - 8; }

bool walk_member(ChunkStream& in, WalkState& walk, const ChunkHeader& member, InnerChunkFn handle_inner)
{
    // A member of size 0 holds no chunk: it is walked, and it is done.
    uint32_t member_remaining = member.size;
    while (member_remaining != 0) {
        const uint64_t chunk_at = in.offset;
        ChunkHeader chunk;
        if (!read_header(in, chunk)) {
            mark_line(LineKind::problem, in.offset);
            print_line(walk.parser, " parser: file ends inside member ", member.id, " at offset 0x",
                       list_walk_place(in.offset), ".");
            return false;
        }
        print_inner_header(chunk, chunk_at);
        if (runs_past(chunk, member_remaining)) {
            mark_line(LineKind::problem, chunk_at);
            print_line(walk.parser, " parser: chunk 0x", hex(chunk.id, 8), " runs past the end of member ", member.id,
                       " at offset 0x", list_walk_place(chunk_at), ".");
            return false;
        }
        handle_inner(chunk, in);
        member_remaining -= 8 + chunk.size;
    }
    ++walk.expected_member;
    return true;
}

} // namespace

bool read_chunk_size(ChunkStream& in, const WalkState& walk, uint64_t chunk_at, uint32_t& size)
{
    if (read_u32(in, size))
        return true;
    mark_line(LineKind::problem, chunk_at);
    print_line(walk.parser, " parser: file ends inside the header of the chunk at offset 0x", list_walk_place(chunk_at),
               ".");
    return false;
}

bool walk_list(ChunkStream& in, WalkState& walk, uint32_t list_id, InnerChunkFn handle_inner)
{
    const uint64_t list_at = in.offset - 4;
    ChunkHeader list{list_id, 0};
    if (!read_chunk_size(in, walk, list_at, list.size))
        return false;
    print_chunk_header(list, list_at);
    // The list counts once, with its declared size; its members add nothing.
    walk.full_size = add_chunk(walk.full_size, list);

    // A list of size 0 holds no member.
    uint32_t list_remaining = list.size;
    while (list_remaining != 0) {
        const uint64_t member_at = in.offset;
        ChunkHeader member;
        if (!read_header(in, member))
            break;
        const bool walked = member.id == walk.expected_member;
        print_member_header(member, member_at, walked);
        if (runs_past(member, list_remaining)) {
            mark_line(LineKind::problem, member_at);
            print_line(walk.parser, " parser: member ", member.id, " runs past the end of its ", walk.list_name,
                       " at offset 0x", list_walk_place(member_at), ".");
            return false;
        }
        list_remaining -= 8 + member.size;
        if (!walked)
            skip(in, member.size);
        else if (!walk_member(in, walk, member, handle_inner))
            return false;
    }
    // Whether a member header, a skipped member or the last chunk of a walked
    // member ran into the end of the file, the list is cut short.
    if (in.ended) {
        mark_line(LineKind::problem, in.offset);
        print_line(walk.parser, " parser: file ends inside the ", walk.list_name, " at offset 0x",
                   list_walk_place(in.offset), ".");
        return false;
    }
    return true;
}
