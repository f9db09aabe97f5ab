// The views room: the page's views of one run, each fed by what it is given
// (a store's answers, the picked file): the text (text_view.js), the outline
// of its header lines (outline.js), the file's bytes (bytes_pane.js) and the
// values under the cursor (cursor_values.js).
export { DumpView } from "./text_view.js";
export { OutlineView } from "./outline.js";
export { BytesPane, parseOffset, byteCharacter } from "./bytes_pane.js";
export { formatFloat32 } from "./cursor_values.js";
