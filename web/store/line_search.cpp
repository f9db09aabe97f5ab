// The page's search through a dump's text, as WebAssembly: the lines of a
// block of text that hold a term, byte for byte as `LC_ALL=C grep -F`
// matches them (with `fold`, as `grep -F -i`: the ASCII letters match
// either case, every other byte only itself). The store's worker
// (text_search.js) reads the text into `text`, a block of whole lines at a
// time, and gets back the numbers of the lines that hold the term, counted
// from the block's start, and how many lines it has passed.
//
// A block is scanned 16 bytes at a time for the term's first and last bytes
// at once, and only where both stand is the rest compared; once a line
// holds the term, the scan goes on from its end. Line ends are counted only
// up to each line found and at the block's end.
#include <stdint.h>
#include <wasm_simd128.h>

namespace {

constexpr uint32_t TEXT_BYTES = 4u << 20;
constexpr uint32_t TERM_BYTES = 4096;
constexpr uint32_t FOUND_SLOTS = 1u << 18;

alignas(16) uint8_t text[TEXT_BYTES + 16];
uint8_t term[TERM_BYTES];
uint32_t found[FOUND_SLOTS];
uint32_t found_count = 0;
uint32_t lines_passed = 0;

uint8_t folded(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c | 0x20) : c; }

bool is_letter(uint8_t c) { return folded(c) >= 'a' && folded(c) <= 'z'; }

// Line ends in [from, to).
uint32_t count_line_ends(uint32_t from, uint32_t to)
{
    const v128_t newline = wasm_i8x16_splat('\n');
    uint32_t count = 0;
    uint32_t at = from;
    for (; at + 16 <= to; at += 16) {
        uint32_t bits = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(text + at), newline));
        count += static_cast<uint32_t>(__builtin_popcount(bits));
    }
    for (; at < to; at++)
        count += text[at] == '\n';
    return count;
}

// The first line end at or after `from`, or `to` where there is none.
uint32_t line_end(uint32_t from, uint32_t to)
{
    const v128_t newline = wasm_i8x16_splat('\n');
    uint32_t at = from;
    for (; at + 16 <= to; at += 16) {
        uint32_t bits = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(text + at), newline));
        if (bits != 0)
            return at + static_cast<uint32_t>(__builtin_ctz(bits));
    }
    for (; at < to; at++) {
        if (text[at] == '\n')
            return at;
    }
    return to;
}

// Whether the term stands at `at` (its first and last bytes already seen
// there where it is longer than one byte).
bool holds_term(uint32_t at, uint32_t term_size, bool fold)
{
    for (uint32_t i = 1; i + 1 < term_size; i++) {
        uint8_t c = fold ? folded(text[at + i]) : text[at + i];
        if (c != term[i])
            return false;
    }
    return true;
}

bool byte_is(uint8_t c, uint8_t wanted, bool fold) { return (fold ? folded(c) : c) == wanted; }

} // namespace

extern "C" {

// Where the caller puts the text and the term, and finds the lines.
__attribute__((export_name("line_search_text"))) uint8_t* line_search_text() { return text; }

__attribute__((export_name("line_search_text_bytes"))) uint32_t line_search_text_bytes() { return TEXT_BYTES; }

__attribute__((export_name("line_search_term"))) uint8_t* line_search_term() { return term; }

__attribute__((export_name("line_search_term_bytes"))) uint32_t line_search_term_bytes() { return TERM_BYTES; }

__attribute__((export_name("line_search_found"))) uint32_t* line_search_found() { return found; }

__attribute__((export_name("line_search_found_count"))) uint32_t line_search_found_count() { return found_count; }

__attribute__((export_name("line_search_lines"))) uint32_t line_search_lines() { return lines_passed; }

// Searches text[from, size) for the term's `term_size` bytes (1 or more),
// and stops at `size` or once `found` is full. The numbers of the lines
// that hold it, counted from `from`'s line, go to `found`
// (line_search_found_count of them), and the line ends passed to
// line_search_lines. Returns where it stopped: `size`, or the start of the
// line after the last one found.
__attribute__((export_name("line_search_run"))) uint32_t line_search_run(uint32_t from, uint32_t size,
                                                                         uint32_t term_size, int fold_case)
{
    bool fold = fold_case != 0;
    found_count = 0;
    lines_passed = 0;
    if (size > TEXT_BYTES || term_size == 0 || term_size > TERM_BYTES || from >= size) {
        if (from < size && size <= TEXT_BYTES)
            lines_passed = count_line_ends(from, size);
        return size;
    }
    if (fold) {
        for (uint32_t i = 0; i < term_size; i++)
            term[i] = folded(term[i]);
    }
    uint8_t first = term[0];
    uint8_t last = term[term_size - 1];
    // Folded, a letter is its lower case: the byte with 0x20 set.
    const v128_t first_or = wasm_i8x16_splat(fold && is_letter(first) ? 0x20 : 0);
    const v128_t last_or = wasm_i8x16_splat(fold && is_letter(last) ? 0x20 : 0);
    const v128_t first_splat = wasm_i8x16_splat(static_cast<int8_t>(first));
    const v128_t last_splat = wasm_i8x16_splat(static_cast<int8_t>(last));
    uint32_t counted = from; // line ends are counted up to here
    uint32_t at = from;
    uint32_t span = term_size - 1;
    while (at + span < size) {
        uint32_t hit = size;
        // Two vectors a turn, looked into only where either holds a place
        // for the term: most turns find none.
        for (; at + span + 32 <= size; at += 32) {
            v128_t a0 = wasm_v128_or(wasm_v128_load(text + at), first_or);
            v128_t b0 = wasm_v128_or(wasm_v128_load(text + at + span), last_or);
            v128_t a1 = wasm_v128_or(wasm_v128_load(text + at + 16), first_or);
            v128_t b1 = wasm_v128_or(wasm_v128_load(text + at + 16 + span), last_or);
            v128_t m0 = wasm_v128_and(wasm_i8x16_eq(a0, first_splat), wasm_i8x16_eq(b0, last_splat));
            v128_t m1 = wasm_v128_and(wasm_i8x16_eq(a1, first_splat), wasm_i8x16_eq(b1, last_splat));
            if (wasm_v128_any_true(wasm_v128_or(m0, m1)))
                break;
        }
        for (; at + span + 16 <= size; at += 16) {
            v128_t a = wasm_v128_or(wasm_v128_load(text + at), first_or);
            v128_t b = wasm_v128_or(wasm_v128_load(text + at + span), last_or);
            uint32_t bits =
                wasm_i8x16_bitmask(wasm_v128_and(wasm_i8x16_eq(a, first_splat), wasm_i8x16_eq(b, last_splat)));
            while (bits != 0) {
                uint32_t candidate = at + static_cast<uint32_t>(__builtin_ctz(bits));
                if (holds_term(candidate, term_size, fold)) {
                    hit = candidate;
                    break;
                }
                bits &= bits - 1;
            }
            if (hit != size)
                break;
        }
        if (hit == size) {
            for (; at + span < size; at++) {
                if (byte_is(text[at], first, fold) && byte_is(text[at + span], last, fold) &&
                    holds_term(at, term_size, fold)) {
                    hit = at;
                    break;
                }
            }
        }
        if (hit == size)
            break;
        lines_passed += count_line_ends(counted, hit);
        found[found_count++] = lines_passed;
        uint32_t end = line_end(hit + term_size, size);
        if (end == size) {
            counted = size;
            at = size;
            break;
        }
        lines_passed++;
        counted = at = end + 1;
        if (found_count == FOUND_SLOTS)
            return at;
    }
    lines_passed += count_line_ends(counted, size);
    return size;
}
}
