// The compare room: two files dumped and compared chunk by chunk. The page's
// own run dumps the first, a run of the room's own the second; a worker lines
// the two outlines up (compare_align.js) and compares the paired payloads
// (compare_worker.js); compare_view.js shows the tree of differences and a
// node's bytes and lines side by side. What the view and the worker say to
// each other is declared once, in compare_messages.js.
export { connectComparison, compareFiles, currentComparison } from "./compare_view.js";
