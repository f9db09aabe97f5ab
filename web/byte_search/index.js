// The byte search room: a pattern (hex, text, an integer or a float) found in
// the picked file's bytes by a worker (byte_search_worker.js) that reads the
// file a window at a time (byte_search.js), each hit placed in its chunk
// (byte_search_panel.js); what the panel and the worker say to each other is
// declared once, in byte_search_messages.js.
export { ByteSearch } from "./byte_search_panel.js";
