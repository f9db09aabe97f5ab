// The mesh pictures' pane: once a run of object_dump has ended, the walked
// meshes among the outline's records, and a picture of the one chosen
// (mesh_view.js), read from the picked file (mesh_read.js). A face clicked
// shows its record's bytes and its line in the dump; a face line or a face's
// bytes chosen elsewhere lights its triangle, and keys step from face to
// face. It says what the picture leaves out, what of the mesh's chunks it
// does not use and the counts it cannot take as they are, each with where
// the first of its kind is; and, for each material, the faces drawn in its
// colour beside those its group declares.

import { countedNumber, numberWords, hex } from "../base/index.js";
import { readMesh, fileReader, FACE_BYTES, NO_MATERIAL } from "./mesh_read.js";
import { MeshView, materialColour } from "./mesh_view.js";

const MESHES_LISTED = 1000; // a page of the list; the pages before and after are a button away

// The mesh chunks as a member's note names them.
const CHUNK_WORDS = { name: "name", bbox: "bounding box", verts: "vertex list", faces: "face list", sface: "surface face" };

const hexOffset = (offset) => `0x${hex(offset)}`;

// The words for what a mesh's picture leaves out, one item a kind, each with
// the offset of the first.
export function leftOutWords(read) {
    const { cutShort, pastList, pastHeld, notFinite, outsideBox, facesCutShort } = read.leftOut;
    const words = [];
    if (pastHeld.count) words.push([`${countedNumber(pastHeld.count, "corner points", "corners point")} past the first ${numberWords(read.verticesHeld)} vertices, all the page holds`, pastHeld.first]);
    if (pastList.count) words.push([`${countedNumber(pastList.count, "corner points", "corners point")} past the vertex list`, pastList.first]);
    if (cutShort.count) words.push([`the vertex list is cut short: ${countedNumber(cutShort.count, "vertex", "vertices")} missing`, cutShort.first]);
    if (notFinite.count) words.push([`${countedNumber(notFinite.count, "vertex is", "vertices are")} not a finite number`, notFinite.first]);
    if (outsideBox.count) words.push([`${countedNumber(outsideBox.count, "vertex lies", "vertices lie")} outside the bounding box`, outsideBox.first]);
    if (facesCutShort.count) words.push([`the face list is cut short: ${countedNumber(facesCutShort.count, "face", "faces")} missing`, facesCutShort.first]);
    return words;
}

// The other notes on a mesh, one item each, with the offset it shows: the
// chunks of a kind after the first, counts less than none, a box that
// cannot be used, and the surface face groups' faults.
export function meshNotes(read, mesh) {
    const notes = [];
    for (const [key, words] of Object.entries(CHUNK_WORDS)) {
        const again = mesh.repeated && mesh.repeated[key];
        if (again) notes.push([`The member holds ${numberWords(again.count)} ${words} chunks: the first is drawn, the others are not read; the second at offset ${hexOffset(again.second.offset)}.`, again.second.offset, `the second ${words} chunk`]);
    }
    for (const { what, value, unit, offset } of read.negative)
        notes.push([`Read as none: ${what} declares ${numberWords(value)} ${unit}, at offset ${hexOffset(offset)}.`, offset, `the count of ${what}`]);
    if (read.boxUnusable) {
        const { why, offset, held } = read.boxUnusable;
        const fault = why === "notFinite" ? "a corner of the bounding box is not a finite number" : `the bounding box chunk holds ${countedNumber(held, "byte", "bytes")} of its 24`;
        notes.push([`Not checked against the box: ${fault}, at offset ${hexOffset(offset)}; no vertex is left out for lying outside it.`, offset, "the bounding box"]);
    }
    if (read.pastFaces.count)
        notes.push([`In no colour: ${countedNumber(read.pastFaces.count, "group entry names", "group entries name")} a face past the face list; the first at offset ${hexOffset(read.pastFaces.first)}.`, read.pastFaces.first, "the first group entry past the face list"]);
    const short = read.groups.find((group) => group.listed < group.facets);
    if (short)
        notes.push([`The surface face chunk ends inside group “${short.name}”: it declares ${countedNumber(short.facets, "face", "faces")} and holds ${numberWords(short.listed)}, up to offset ${hexOffset(short.end)}.`, short.end, `the end of group “${short.name}”`]);
    if (read.groupCut) {
        const { group, offset } = read.groupCut;
        notes.push([`The surface face chunk ends inside group ${numberWords(group)} of the ${numberWords(read.groupsDeclared)} it declares, before the group's face count: that group and those after it are not read; it starts at offset ${hexOffset(offset)}.`, offset, `group ${group}`]);
    }
    return notes;
}

// The picture's text alternative: "mesh X: 1,044 faces, 522 vertices, 3
// materials; 4 corners point past the vertex list".
export function meshSummary(read, title) {
    const parts = [`${title}: ${countedNumber(read.faceCount, "face", "faces")}, ${countedNumber(read.vertexCount, "vertex", "vertices")}, ${countedNumber(read.groups.length, "material", "materials")}`];
    for (const [words] of leftOutWords(read)) parts.push(words);
    if (read.facesLeftOut) parts.push(`${countedNumber(read.facesLeftOut, "face", "faces")} not drawn`);
    if (read.decimated) parts.push(`drawn decimated: the largest ${numberWords(read.drawn)} of ${numberWords(read.facesRead)} faces`);
    return parts.join("; ");
}

export class MeshPane {
    // `find(window)` resolves to the walked meshes among the outline's
    // records, those of a MeshWindow ({ meshes, more, surfaces }, as a
    // MeshFinder holds them), or null;
    // `showFace({ offset, line, label })` shows a face's record and line;
    // `showOffset(offset)` shows the bytes at an offset.
    constructor(elements, { find, showFace, showOffset }) {
        this.e = elements;
        this.find = find;
        this.showFace = showFace;
        this.showOffset = showOffset;
        this.finder = null;
        this.read = null;
        this.shown = -1;
        this.opening = 0;
        this.view = new MeshView(elements.canvas, {
            hovered: (drawn) => this.hovered(drawn),
            clicked: (drawn) => this.faceClicked(drawn),
            stepped: (by) => this.step(by),
        });
        elements.choice.addEventListener("change", () => this.open(Number(elements.choice.value)));
        elements.reset.addEventListener("click", () => this.view.reset());
        elements.pane.addEventListener("toggle", () => this.view.redraw());
        matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => {
            if (this.read) this.legend();
        });
    }

    // A new run: no meshes until it ends.
    clear() {
        this.opening++;
        this.finder = null;
        this.read = null;
        this.shown = -1;
        this.e.pane.hidden = true;
        this.view.show(new Float32Array(0), new Uint8Array(0), null); // the buffers of the run before go
        delete this.e.canvas.dataset.mesh;
        delete this.e.canvas.dataset.drawnMs;
        this.started = undefined;
    }

    // The run has ended: its meshes, from the outline's records, and the
    // first one drawn.
    async found(file) {
        const started = performance.now();
        const opening = ++this.opening;
        const finder = await this.find(MESHES_LISTED);
        if (opening !== this.opening || !finder) return;
        this.file = file;
        this.e.pane.hidden = finder.meshes.length === 0;
        this.started = started;
        if (finder.meshes.length === 0) return;
        this.list(finder);
        await this.open(0);
    }

    // The list holds a page of the meshes (`finder`, a MeshFinder's), with
    // buttons to the pages before and after it.
    list(finder) {
        this.finder = finder;
        const options = finder.meshes.map((mesh, i) => {
            const option = document.createElement("option");
            option.value = String(i);
            option.textContent = `member ${mesh.number} (line ${mesh.member.line + 1})`;
            return option;
        });
        this.e.choice.replaceChildren(...options);
        const before = finder.meshes[0].index;
        const total = before + finder.meshes.length + finder.more;
        const page = Math.floor(before / MESHES_LISTED);
        this.e.more.replaceChildren();
        if (total <= finder.meshes.length) return;
        const buttons = [["Earlier meshes", before > 0, page - 1], ["Later meshes", finder.more > 0, page + 1]].map(([words, enabled, to]) => {
            const button = document.createElement("button");
            button.type = "button";
            button.textContent = String(words);
            button.disabled = !enabled;
            button.addEventListener("click", () => this.turn({ count: MESHES_LISTED, page: Number(to) }));
            return button;
        });
        this.e.more.append(`Meshes ${numberWords(before + 1)} to ${numberWords(before + finder.meshes.length)} of ${numberWords(total)} are listed. `, ...buttons);
    }

    // Another page of the list, and its first mesh drawn; or the page that
    // holds the member whose record is `window.member`, and that mesh drawn.
    async turn(window, member = -1) {
        const opening = ++this.opening;
        const finder = await this.find(window);
        if (opening !== this.opening || !finder || finder.meshes.length === 0) return;
        const i = member < 0 ? 0 : finder.meshes.findIndex((mesh) => mesh.member.index === member);
        if (i < 0) return;
        this.list(finder);
        await this.open(i);
    }

    // How long after the run's end the first picture of its first mesh was
    // drawn: it is drawn at the next frame.
    firstDrawn() {
        const started = this.started;
        if (started === undefined) return;
        this.started = undefined;
        requestAnimationFrame(() => {
            this.e.canvas.dataset.drawnMs = String(Math.round(performance.now() - started));
        });
    }

    // The picture of the mesh of an outline node: a walked member, or a
    // chunk inside one.
    // A member past the page listed brings its page. A member the dump
    // passed over has no picture.
    openFor(record) {
        if (!this.finder || record.depth === 0 || (record.depth === 1 && record.skipped)) return;
        const member = record.depth === 1 ? record.index : record.parent;
        const i = this.finder.meshes.findIndex((mesh) => mesh.member.index === member);
        this.e.pane.open = true;
        if (i < 0) this.turn({ count: MESHES_LISTED, member }, member);
        else if (i !== this.shown) this.open(i);
        this.e.canvas.scrollIntoView({ block: "nearest" });
    }

    async open(i) {
        const opening = ++this.opening;
        const mesh = this.finder.meshes[i];
        this.e.choice.value = String(i);
        this.e.summary.textContent = "Reading the mesh…";
        // Until the first faces come, there is no mesh to point at; from
        // then on, the faces so far.
        this.read = null;
        this.mesh = mesh;
        this.shown = i;
        delete this.e.canvas.dataset.mesh;
        this.e.hover.textContent = "";
        this.e.title.textContent = `Mesh of member ${mesh.number}`;
        let read;
        this.view.partial = false;
        // A large mesh is drawn as its faces are read; the first picture is
        // the one the page waits for.
        const drawn = (partial) => {
            if (opening !== this.opening) return;
            this.read = partial;
            this.view.show(partial.positions, partial.materials, partial.bbox, true);
            this.firstDrawn();
        };
        try {
            read = await readMesh(fileReader(this.file), this.file.size, mesh, this.finder.surfaces, drawn);
        } catch (error) {
            if (opening === this.opening) this.e.summary.textContent = `The mesh could not be read: ${/** @type {Error} */ (error).message}`;
            return;
        }
        if (opening !== this.opening) return;
        this.read = read;
        const title = `mesh ${read.name === null ? `of member ${mesh.number}` : read.name || "(no name)"}`;
        this.e.title.textContent = title.charAt(0).toUpperCase() + title.slice(1);
        this.e.canvas.setAttribute("aria-label", `Picture of ${title}`);
        this.e.summary.textContent = `${meshSummary(read, title)}.` +
            (this.view.gl ? "" : " This browser gives the page no WebGL2: the picture cannot be drawn.");
        this.legend();
        this.notes();
        this.view.show(read.positions, read.materials, read.bbox);
        this.firstDrawn();
        this.e.canvas.dataset.mesh = String(mesh.index);
    }

    // The mesh shown, as read: asked for only while one is shown.
    shownRead() {
        if (!this.read) throw new Error("the mesh pane shows no mesh");
        return this.read;
    }

    legend() {
        const { groups, surfaceNames, materials } = this.shownRead();
        const items = groups.slice(0, 255).map((group, m) => {
            const surface = surfaceNames[m];
            const named = group.name || surface || `material ${m}`;
            const also = surface && surface !== named ? ` (the object's material ${m}: ${surface})` : "";
            const faces = group.drawn === group.facets ? countedNumber(group.facets, "face", "faces")
                : `${countedNumber(group.facets, "face", "faces")} declared, ${numberWords(group.drawn)} drawn`;
            return this.legendItem(m, `${named}${also}: ${faces}`);
        });
        const none = materials.reduce((sum, m) => sum + (m === NO_MATERIAL ? 1 : 0), 0);
        if (none) items.push(this.legendItem(NO_MATERIAL, `in no material's group: ${countedNumber(none, "face", "faces")} drawn`));
        this.e.legend.replaceChildren(...items);
    }

    legendItem(m, words) {
        const item = document.createElement("li");
        const swatch = document.createElement("span");
        swatch.className = "swatch";
        swatch.dataset.material = String(m);
        swatch.style.background = materialColour(m);
        swatch.setAttribute("aria-hidden", "true");
        item.append(swatch, words);
        return item;
    }

    notes() {
        const read = this.shownRead();
        const items = leftOutWords(read).map(([words, first]) => {
            const item = document.createElement("li");
            item.textContent = `Not drawn: ${words}; the first at offset ${hexOffset(first)}. `;
            const button = document.createElement("button");
            button.type = "button";
            button.textContent = "show bytes";
            button.dataset.offset = String(first);
            button.setAttribute("aria-label", `show the bytes at offset ${hexOffset(first)}, where ${words.replace(/^the /, "")} first`);
            button.addEventListener("click", () => this.showOffset(first));
            item.append(button);
            return item;
        });
        for (const [words, offset, what] of meshNotes(read, this.mesh)) {
            const item = document.createElement("li");
            item.textContent = `${words} `;
            const button = document.createElement("button");
            button.type = "button";
            button.textContent = "show bytes";
            button.dataset.offset = String(offset);
            button.setAttribute("aria-label", `show the bytes of ${what}, at offset ${hexOffset(offset)}`);
            button.addEventListener("click", () => this.showOffset(offset));
            item.append(button);
            items.push(item);
        }
        if (read.decimated) {
            const item = document.createElement("li");
            item.textContent = `Too many faces to draw at once: the largest ${numberWords(read.drawn)} of ${numberWords(read.facesRead)} are drawn.`;
            items.push(item);
        }
        this.e.notes.replaceChildren(...items);
        this.e.notes.hidden = items.length === 0;
    }

    // The face and its record's place of face drawn `drawn`.
    face(drawn) {
        const read = this.shownRead();
        const f = read.faceNumbers[drawn];
        return {
            face: f,
            offset: read.faceRecordsAt + FACE_BYTES * f,
            line: this.mesh.chunks.faces.line + 2 + f,
            label: `face ${f} of ${this.e.title.textContent.toLowerCase()}`,
        };
    }

    hovered(drawn) {
        if (!this.read || drawn < 0) {
            this.e.hover.textContent = "";
            return;
        }
        const { face, line } = this.face(drawn);
        this.e.hover.textContent = `Face ${face} (${this.materialWords(drawn)}), line ${line + 1}: click to show its bytes and line.`;
    }

    faceClicked(drawn) {
        this.view.choose(drawn);
        this.e.canvas.dataset.chosen = String(this.shownRead().faceNumbers[drawn]);
        this.showFace(this.face(drawn));
    }

    // The face drawn `by` after the one lit (the first or last where none
    // is), lit, its bytes and line shown and named.
    step(by) {
        if (!this.read || this.read.drawn === 0) return;
        const { chosen } = this.view;
        const last = this.read.drawn - 1;
        const drawn = chosen < 0 || chosen > last ? (by > 0 ? 0 : last) : Math.max(0, Math.min(last, chosen + by));
        this.faceClicked(drawn);
        const { face, line } = this.face(drawn);
        this.e.hover.textContent = `Face ${face} (${this.materialWords(drawn)}), line ${line + 1}.`;
    }

    materialWords(drawn) {
        const read = this.shownRead();
        const m = read.materials[drawn];
        return m === NO_MATERIAL ? "no material" : `material ${read.groups[m] ? read.groups[m].name || m : m}`;
    }

    // Lights face `f` of the mesh shown, if it is drawn.
    light(f) {
        const numbers = this.shownRead().faceNumbers;
        let low = 0;
        let high = numbers.length - 1;
        while (low <= high) {
            const middle = (low + high) >> 1;
            if (numbers[middle] === f) {
                this.view.choose(middle);
                this.e.canvas.dataset.chosen = String(f);
                return;
            }
            if (numbers[middle] < f) low = middle + 1;
            else high = middle - 1;
        }
        this.view.choose(-1);
        this.e.canvas.dataset.chosen = "-1";
    }

    // The dump's line `line` chosen: a face line of the mesh shown lights
    // its face.
    lineChosen(line) {
        if (!this.read || !this.mesh.chunks.faces) return;
        const f = line - (this.mesh.chunks.faces.line + 2);
        if (f >= 0 && f < this.read.facesRead) this.light(f);
    }

    // The byte at `offset` chosen: a byte of a face record of the mesh shown
    // lights its face.
    byteChosen(offset) {
        if (!this.read || this.read.faceRecordsAt < 0) return;
        const f = Math.floor((offset - this.read.faceRecordsAt) / FACE_BYTES);
        if (offset >= this.read.faceRecordsAt && f < this.read.facesRead) this.light(f);
    }
}
