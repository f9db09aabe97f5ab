// Counts, sizes and offsets in the page's words: "1 line", "2 lines", "1,044
// faces"; a size in the unit that suits it, bytes below a KiB and then KiB,
// MiB or GiB to a tenth; an offset or id in upper-case hex.

export function counted(count, one, many = `${one}s`) {
    return `${count} ${count === 1 ? one : many}`;
}

// A count a person reads at a glance, its thousands marked: "1,044 faces".
export function numberWords(count) {
    return count.toLocaleString("en-US");
}

export function countedNumber(count, one, many = `${one}s`) {
    return `${numberWords(count)} ${count === 1 ? one : many}`;
}

export function sizeWords(bytes) {
    if (bytes < 1024) return counted(bytes, "byte");
    const units = ["KiB", "MiB", "GiB", "TiB"];
    let value = bytes / 1024;
    let unit = 0;
    // To a tenth: 1023.96 KiB would show as "1024.0 KiB", so it is a MiB.
    while (unit < units.length - 1 && value >= 1023.95) {
        value /= 1024;
        unit++;
    }
    return `${value.toFixed(1)} ${units[unit]}`;
}

/** @param {number} value @param {number} [digits] at least this many digits, zeros in front */
export function hex(value, digits = 1) {
    return value.toString(16).toUpperCase().padStart(digits, "0");
}
