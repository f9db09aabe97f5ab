// The mesh room: an object file's meshes found in its outline (mesh_read.js,
// for the store), each read from the picked file and drawn (mesh_view.js) in
// a pane of its own (mesh_pane.js), its faces tied to their bytes and lines.
export { MeshPane } from "./mesh_pane.js";
export { MeshFinder, MESH_CHUNK_IDS } from "./mesh_read.js";
