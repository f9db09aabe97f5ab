// Prints every value of format_edge_values.h through the dumpers' writer, one
// line per value, in each conversion the dumpers use for it. The test beside
// it compares this text with what glibc's printf prints, for the Linux build
// and, under wine, for the Windows one.
#include "format_edge_values.h"
#include "output.h"

int main()
{
    open_output_to(stdout, "format_table");
    for (int32_t value : edge_ints) {
        const uint32_t bits = static_cast<uint32_t>(value);
        print_line(value, " ", int_5(value), " ", bits, " ", hex(bits, 4), " ", hex(bits, 8));
    }
    for (uint64_t value : edge_wide)
        print_line(hex(value, 8));
    for (uint32_t bits : edge_float_bits)
        print_line(float_from_bits(bits));
    finish_output();
    return 0;
}
