#include "chunk_decoder.h"

#include "payload_cursor.h"

#include <cstdio>

int dump_chunk(int32_t id, int32_t size, ChunkStream& in)
{
    Payload p = open_payload(in, static_cast<uint32_t>(size));
    switch (id) {
    case EOBJ_CHUNK_VERSION: {
        int16_t version;
        if (take(p, version))
            std::printf(" * 0x0900 EOBJ_CHUNK_VERSION = %d\n", version);
        break;
    }
    case EOBJ_CHUNK_FLAGS: {
        int32_t flags;
        if (take(p, flags))
            std::printf(" * 0x0903 EOBJ_CHUNK_FLAGS = %d\n", flags);
        break;
    }
    case EOBJ_CHUNK_SURFACES_2: {
        int32_t materials;
        if (!take(p, materials))
            break;
        std::printf(" + 0x0907 EOBJ_CHUNK_SURFACES_2 - materials: %d\n", materials);
        for (int32_t i = 0; i < materials && more(p); ++i) {
            std::printf("material - %d of %d\n", i, materials);
            print_string_field(p, "name: ");
            print_string_field(p, "engine_char: ");
            print_string_field(p, "compil_char: ");
            print_string_field(p, "game_char: ");
            print_string_field(p, "txt_path: ");
            print_string_field(p, "unk: ");
            uint32_t flags, unk0, unk1;
            if (take(p, flags))
                std::printf("flags: 0x%08X\n", flags);
            if (take(p, unk0))
                std::printf("unk0: 0x%08X\n", unk0);
            if (take(p, unk1))
                std::printf("unk1: 0x%08X\n", unk1);
        }
        break;
    }
    case EOBJ_CHUNK_0911:
        std::printf(" * 0x0911 EOBJ_CHUNK_0911\n");
        break;
    case EOBJ_CHUNK_USERDATA:
        std::printf(" * 0x0912 EOBJ_CHUNK_USERDATA\n");
        print_string_field(p, "   ");
        break;
    case EOBJ_CHUNK_REVISION: {
        std::printf(" + 0x0922 EOBJ_CHUNK_REVISION\n");
        print_string_field(p, "creator: ");
        uint32_t time;
        if (take(p, time))
            std::printf("time: 0x%08X\n", time);
        pass(p, 4); // not shown
        print_string_field(p, "last_creator: ");
        if (take(p, time))
            std::printf("time: 0x%08X\n", time);
        break;
    }
    case EOBJ_CHUNK_LOD_REF: {
        int8_t lod_ref;
        if (take(p, lod_ref))
            std::printf(" * 0x0925 EOBJ_CHUNK_LOD_REF = %d\n", lod_ref);
        break;
    }
    default:
        std::printf(" + 0x%04X EOBJ_CHUNK_??? = %d\n", static_cast<uint32_t>(id), size);
        return 0;
    }
    finish_payload(p, id);
    return 1;
}
