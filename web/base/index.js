// The base room: what every room may use and that uses no room: the words
// the page writes counts, sizes and offsets in, and the handling of the
// messages between the page and its workers.
export { counted, countedNumber, numberWords, sizeWords, hex } from "./page_words.js";
export { handle } from "./messages.js";
