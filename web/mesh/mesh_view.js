// A picture of one mesh, drawn with WebGL2: its faces as triangles shaded by
// a light at the camera, with their edges, one colour per material, and its
// bounding box as a wire box. It turns about the mesh by mouse and keys, says
// which face is under the pointer, and tells the page which face was
// clicked. Faces are drawn without shared corners, three vertices each, so
// that a vertex's number says its face (the face drawn: gl_VertexID / 3)
// and its corner (gl_VertexID % 3, for the edges), with nothing stored for
// either. Positions are drawn about the middle of what is framed and in
// units of its size, so that any finite coordinates, up to the largest a
// float holds, draw: the shaders scale them down before they move them.

const FIELD_OF_VIEW = Math.PI / 4;
const START_YAW = Math.PI / 6;
const START_PITCH = Math.PI / 7;
const ORBIT_STEP = Math.PI / 18; // an arrow key turns the view 10 degrees
const ZOOM_STEP = 1.25;
const PALETTE_SIZE = 12;
const DRAG_PIXELS = 4; // a press that moves less is a click
const HOVER_DELAY_MS = 60;
const PAN_STEP = 0.1; // Shift and an arrow key move the picture a tenth of its height

// Material colours, as 0–255 triples, for each scheme: material 0 a red,
// material 1 a blue, then the rest of a wheel, each apart from the others
// and from the scheme's background.
const PALETTES = {
    light: [[214, 84, 56], [52, 110, 214], [72, 160, 72], [204, 150, 30], [150, 84, 190], [40, 160, 170],
        [200, 80, 140], [120, 120, 40], [100, 120, 160], [180, 110, 80], [60, 140, 110], [160, 60, 60]],
    dark: [[240, 110, 84], [96, 150, 250], [110, 200, 110], [235, 185, 70], [190, 130, 230], [80, 200, 210],
        [240, 120, 180], [170, 170, 80], [140, 160, 200], [220, 150, 120], [100, 190, 150], [210, 100, 100]],
};
const SCHEME_COLOURS = {
    light: { none: [160, 160, 150], edge: [40, 40, 40], box: [90, 90, 90], chosen: [255, 210, 0] },
    dark: { none: [120, 120, 112], edge: [15, 15, 15], box: [190, 190, 190], chosen: [255, 230, 80] },
};

const MESH_VERTEX_SHADER = `#version 300 es
layout(location = 0) in vec3 position;
layout(location = 1) in uint material;
uniform float scaleRoot;
uniform vec3 shift;
uniform mat4 view;
uniform mat4 projection;
out vec3 viewPosition;
out vec3 corner;
flat out uint faceMaterial;
flat out int face;
void main() {
    vec4 seen = view * vec4(position * scaleRoot * scaleRoot - shift, 1.0);
    viewPosition = seen.xyz;
    gl_Position = projection * seen;
    int k = gl_VertexID % 3;
    corner = vec3(k == 0, k == 1, k == 2);
    faceMaterial = material;
    face = gl_VertexID / 3;
}`;

const MESH_FRAGMENT_SHADER = `#version 300 es
precision highp float;
precision highp int;
in vec3 viewPosition;
in vec3 corner;
flat in uint faceMaterial;
flat in int face;
uniform vec3 palette[${PALETTE_SIZE}];
uniform vec3 noMaterial;
uniform vec3 edgeColour;
uniform vec3 chosenColour;
uniform int chosen;
uniform bool picking;
out vec4 colour;
void main() {
    if (picking) {
        int id = face + 1;
        colour = vec4(float(id & 255), float((id >> 8) & 255), float((id >> 16) & 255), 255.0) / 255.0;
        return;
    }
    vec3 normal = normalize(cross(dFdx(viewPosition), dFdy(viewPosition)));
    float light = abs(dot(normal, normalize(-viewPosition)));
    vec3 base = faceMaterial == 255u ? noMaterial : palette[int(faceMaterial) % ${PALETTE_SIZE}];
    // The face lit stands out unshaded, whichever way it faces.
    vec3 shaded = face == chosen ? chosenColour : base * (0.35 + 0.65 * light);
    float nearest = min(corner.x, min(corner.y, corner.z));
    float across = fwidth(nearest);
    // Edges fade out on faces a few pixels across, so that a dense mesh
    // shows its colours rather than its edges alone.
    float edge = (1.0 - smoothstep(0.0, across * 1.2, nearest)) * (1.0 - smoothstep(0.15, 0.5, across));
    colour = vec4(mix(shaded, edgeColour, edge * 0.8), 1.0);
}`;

const BOX_VERTEX_SHADER = `#version 300 es
layout(location = 0) in vec3 position;
uniform float scaleRoot;
uniform vec3 shift;
uniform mat4 view;
uniform mat4 projection;
void main() { gl_Position = projection * view * vec4(position * scaleRoot * scaleRoot - shift, 1.0); }`;

const BOX_FRAGMENT_SHADER = `#version 300 es
precision highp float;
uniform vec3 boxColour;
out vec4 colour;
void main() { colour = vec4(boxColour, 1.0); }`;

function compile(gl, vertexSource, fragmentSource) {
    const program = gl.createProgram();
    for (const [type, source] of [[gl.VERTEX_SHADER, vertexSource], [gl.FRAGMENT_SHADER, fragmentSource]]) {
        const shader = gl.createShader(type);
        gl.shaderSource(shader, source);
        gl.compileShader(shader);
        if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
        gl.attachShader(program, shader);
    }
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    return program;
}

/** @typedef {Record<string, WebGLUniformLocation | null>} Uniforms */

/** @returns {Uniforms} */
function uniforms(gl, program, names) {
    /** @type {Uniforms} */
    const found = {};
    for (const name of names) found[name] = gl.getUniformLocation(program, name);
    return found;
}

// Column-major 4×4 matrices, as WebGL takes them.
export function perspective(fovy, aspect, near, far) {
    const f = 1 / Math.tan(fovy / 2);
    return new Float32Array([f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1, 0, 0, (2 * far * near) / (near - far), 0]);
}

const subtract = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const normalize = (a) => {
    const length = Math.hypot(...a) || 1;
    return a.map((value) => value / length);
};

export function lookAt(eye, target) {
    const f = normalize(subtract(target, eye));
    const s = normalize(cross(f, [0, 1, 0]));
    const u = cross(s, f);
    return new Float32Array([s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, -dot(s, eye), -dot(u, eye), dot(f, eye), 1]);
}

/** @param {Float32Array} matrix @param {number[]} point x, y and z; a fourth, if given, is taken as 1 */
function transform(matrix, [x, y, z]) {
    const out = [0, 0, 0, 0];
    for (let row = 0; row < 4; row++) out[row] = matrix[row] * x + matrix[4 + row] * y + matrix[8 + row] * z + matrix[12 + row];
    return out;
}

// The twelve edges of a box given as its two corners.
export function boxLines(bbox) {
    const [x0, y0, z0, x1, y1, z1] = bbox;
    const corners = [[x0, y0, z0], [x1, y0, z0], [x1, y1, z0], [x0, y1, z0], [x0, y0, z1], [x1, y0, z1], [x1, y1, z1], [x0, y1, z1]];
    const edges = [[0, 1], [1, 2], [2, 3], [3, 0], [4, 5], [5, 6], [6, 7], [7, 4], [0, 4], [1, 5], [2, 6], [3, 7]];
    return new Float32Array(edges.flatMap(([a, b]) => [...corners[a], ...corners[b]]));
}

function scheme() {
    return matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light";
}

const unit = (rgb) => rgb.map((value) => value / 255);

export class MeshView {
    // `canvas` shows the picture; `hovered(drawn)` and `clicked(drawn)` hear
    // of the face drawn under the pointer (-1 for none) and of a click on one,
    // `stepped(by)` of a key that steps from the face lit to another.
    constructor(canvas, { hovered, clicked, stepped }) {
        this.canvas = canvas;
        this.hovered = hovered;
        this.clicked = clicked;
        this.stepped = stepped;
        // The view works in the drawn units: a position p of the file is
        // drawn at p × scale − shift, what is framed about 0 and of radius 1.
        this.center = [0, 0, 0];
        this.radius = 1;
        this.scale = 1;
        this.shift = [0, 0, 0];
        // Where the view looks from: reset() and frame() set them.
        /** @type {number} */
        this.yaw;
        /** @type {number} */
        this.pitch;
        /** @type {number[]} */
        this.target;
        /** @type {number} */
        this.distance;
        const gl = canvas.getContext("webgl2", { antialias: false, preserveDrawingBuffer: false });
        this.gl = gl;
        if (!gl) return;
        this.meshProgram = compile(gl, MESH_VERTEX_SHADER, MESH_FRAGMENT_SHADER);
        /** @type {Uniforms} */
        this.meshUniforms = uniforms(gl, this.meshProgram, ["scaleRoot", "shift", "view", "projection", "palette", "noMaterial", "edgeColour", "chosenColour", "chosen", "picking"]);
        this.boxProgram = compile(gl, BOX_VERTEX_SHADER, BOX_FRAGMENT_SHADER);
        /** @type {Uniforms} */
        this.boxUniforms = uniforms(gl, this.boxProgram, ["scaleRoot", "shift", "view", "projection", "boxColour"]);
        this.meshArray = gl.createVertexArray();
        this.boxArray = gl.createVertexArray();
        /** @type {WebGLBuffer[]} */
        this.buffers = [];
        // The positions' buffer, and the array and count of floats it holds:
        // a mesh drawn as it is read sends only the faces new to it.
        /** @type {WebGLBuffer | null} */
        this.positionBuffer = null;
        /** @type {ArrayBufferLike | null} */
        this.sent = null;
        /** @type {number} */
        this.sentFloats = 0;
        /** @type {WebGLBuffer | null} */
        this.materialBuffer = null;
        // The vertices drawn: the faces', three each, and the box's edges'.
        /** @type {number} */
        this.count = 0;
        /** @type {number} */
        this.boxCount = 0;
        /** @type {number} */
        this.chosen = -1;
        this.pending = 0;
        // The pointers down, by id: where each is and where it went down.
        /** @type {Map<number, { x: number, y: number, startX: number, startY: number, atX: number, atY: number }>} */
        this.pointers = new Map();
        this.reset();
        canvas.addEventListener("pointerdown", (event) => this.pressed(event));
        canvas.addEventListener("pointermove", (event) => this.moved(event));
        canvas.addEventListener("pointerup", (event) => this.released(event));
        canvas.addEventListener("pointercancel", (event) => this.pointers.delete(event.pointerId));
        canvas.addEventListener("pointerleave", () => this.hoverAt(null));
        canvas.addEventListener("contextmenu", (event) => event.preventDefault());
        canvas.addEventListener("wheel", (event) => {
            event.preventDefault();
            this.zoom(Math.exp(event.deltaY * (event.ctrlKey ? 0.01 : 0.0015)));
        }, { passive: false });
        canvas.addEventListener("dblclick", () => this.frame());
        canvas.addEventListener("keydown", (event) => this.key(event));
        matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => this.redraw());
    }

    // The triangles to draw: `positions` nine floats a face, `materials` one
    // byte a face (255 none), `bbox` the box's corners or null. `more` says
    // further faces are coming, in the same array after these, and that
    // none has its material yet: the view is framed on what there is, and
    // framed again once they have come unless it has been moved meanwhile.
    show(positions, materials, bbox, more = false) {
        const gl = this.gl;
        if (!gl) return;
        const first = !this.partial;
        this.partial = more;
        const faces = materials.length;
        gl.bindVertexArray(this.meshArray);
        const added = !first && positions.buffer === this.sent && positions.byteOffset === 0 && positions.length >= this.sentFloats;
        if (!added) {
            for (const buffer of this.buffers) gl.deleteBuffer(buffer);
            this.buffers = [];
            const positionBuffer = gl.createBuffer();
            this.positionBuffer = positionBuffer;
            gl.bindBuffer(gl.ARRAY_BUFFER, positionBuffer);
            // Room for the whole array the faces come in.
            gl.bufferData(gl.ARRAY_BUFFER, positions.buffer.byteLength - positions.byteOffset, gl.STATIC_DRAW);
            this.sent = positions.buffer;
            this.sentFloats = 0;
            gl.enableVertexAttribArray(0);
            gl.vertexAttribPointer(0, 3, gl.FLOAT, false, 0, 0);
            const boxShown = bbox && bbox.every(Number.isFinite);
            const boxBuffer = gl.createBuffer();
            gl.bindVertexArray(this.boxArray);
            gl.bindBuffer(gl.ARRAY_BUFFER, boxBuffer);
            gl.bufferData(gl.ARRAY_BUFFER, boxShown ? boxLines(bbox) : new Float32Array(0), gl.STATIC_DRAW);
            gl.enableVertexAttribArray(0);
            gl.vertexAttribPointer(0, 3, gl.FLOAT, false, 0, 0);
            this.boxCount = boxShown ? 24 : 0;
            this.buffers.push(positionBuffer, boxBuffer);
            this.bbox = boxShown ? bbox : null;
            gl.bindVertexArray(this.meshArray);
        }
        gl.bindBuffer(gl.ARRAY_BUFFER, this.positionBuffer);
        gl.bufferSubData(gl.ARRAY_BUFFER, 4 * this.sentFloats, positions, this.sentFloats, positions.length - this.sentFloats);
        this.sentFloats = positions.length;
        if (this.materialBuffer) gl.deleteBuffer(this.materialBuffer);
        this.materialBuffer = null;
        if (more) {
            gl.disableVertexAttribArray(1);
            gl.vertexAttribI4ui(1, 255, 0, 0, 0);
        } else {
            const perVertex = new Uint8Array(faces * 3);
            for (let f = 0; f < faces; f++) perVertex.fill(materials[f], 3 * f, 3 * f + 3);
            this.materialBuffer = gl.createBuffer();
            gl.bindBuffer(gl.ARRAY_BUFFER, this.materialBuffer);
            gl.bufferData(gl.ARRAY_BUFFER, perVertex, gl.STATIC_DRAW);
            gl.enableVertexAttribArray(1);
            gl.vertexAttribIPointer(1, 1, gl.UNSIGNED_BYTE, 0, 0);
        }
        this.count = faces * 3;
        gl.bindVertexArray(null);
        if (first || !this.changed) {
            this.bounds(positions, this.bbox);
            this.reset();
        } else this.redraw();
        if (first) this.chosen = -1;
    }

    // What is framed: the faces drawn, or the box where none is. Its middle
    // and size, worked out in doubles, set the drawn units.
    bounds(positions, bbox) {
        const low = [Infinity, Infinity, Infinity];
        const high = [-Infinity, -Infinity, -Infinity];
        for (let i = 0; i < positions.length; i += 3) {
            for (let axis = 0; axis < 3; axis++) {
                low[axis] = Math.min(low[axis], positions[i + axis]);
                high[axis] = Math.max(high[axis], positions[i + axis]);
            }
        }
        if (positions.length === 0 && bbox) {
            for (let axis = 0; axis < 3; axis++) {
                low[axis] = Math.min(bbox[axis], bbox[axis + 3]);
                high[axis] = Math.max(bbox[axis], bbox[axis + 3]);
            }
        }
        let center = [0, 0, 0];
        let radius = 1;
        if (Number.isFinite(low[0])) {
            center = low.map((value, axis) => (value + high[axis]) / 2);
            // A mesh of one point is framed at a millionth of its distance
            // from the origin.
            radius = Math.hypot(...subtract(high, low)) / 2 || Math.max(Math.hypot(...center) * 1e-6, 1e-30);
        }
        this.scale = 1 / radius;
        this.shift = center.map((value) => value / radius);
        this.center = [0, 0, 0];
        this.radius = 1;
    }

    // The starting view: turned a little to show three sides, the whole
    // mesh framed.
    reset() {
        this.changed = false;
        this.yaw = START_YAW;
        this.pitch = START_PITCH;
        this.frame();
    }

    // The whole mesh in view, from where the view looks now.
    frame() {
        this.target = [...this.center];
        this.distance = (this.radius / Math.sin(FIELD_OF_VIEW / 2)) * 1.05;
        this.redraw();
    }

    orbit(yaw, pitch) {
        this.changed = true;
        this.yaw += yaw;
        this.pitch = Math.max(-1.55, Math.min(1.55, this.pitch + pitch));
        this.redraw();
    }

    zoom(factor) {
        this.changed = true;
        this.distance = Math.max(this.radius * 1e-3, Math.min(this.radius * 1e3, this.distance * factor));
        this.redraw();
    }

    // Moves the target by pixels across the view.
    pan(dx, dy) {
        this.changed = true;
        const perPixel = (2 * this.distance * Math.tan(FIELD_OF_VIEW / 2)) / Math.max(1, this.canvas.clientHeight);
        const view = this.viewMatrix();
        const right = [view[0], view[4], view[8]];
        const up = [view[1], view[5], view[9]];
        for (let axis = 0; axis < 3; axis++) this.target[axis] += (-dx * right[axis] + dy * up[axis]) * perPixel;
        this.redraw();
    }

    eye() {
        const c = Math.cos(this.pitch);
        return [0, 1, 2].map((axis) => this.target[axis] + this.distance * [c * Math.sin(this.yaw), Math.sin(this.pitch), c * Math.cos(this.yaw)][axis]);
    }

    viewMatrix() {
        return lookAt(this.eye(), this.target);
    }

    projectionMatrix() {
        const aspect = this.canvas.width / Math.max(1, this.canvas.height);
        const near = Math.max(this.distance - 2 * this.radius, this.distance * 1e-3);
        return perspective(FIELD_OF_VIEW, aspect, near, this.distance + 2 * this.radius);
    }

    // Where a point of the mesh is on the canvas, in CSS pixels from its
    // top left corner.
    project(point) {
        const drawn = point.map((value, axis) => value * this.scale - this.shift[axis]);
        const clip = transform(this.projectionMatrix(), transform(this.viewMatrix(), drawn));
        return { x: ((clip[0] / clip[3] + 1) / 2) * this.canvas.clientWidth, y: ((1 - clip[1] / clip[3]) / 2) * this.canvas.clientHeight };
    }

    choose(drawn) {
        this.chosen = drawn;
        this.redraw();
    }

    redraw() {
        if (!this.gl || this.pending) return;
        this.pending = requestAnimationFrame(() => {
            this.pending = 0;
            this.draw(false);
        });
    }

    fit() {
        const ratio = devicePixelRatio || 1;
        const width = Math.max(1, Math.round(this.canvas.clientWidth * ratio));
        const height = Math.max(1, Math.round(this.canvas.clientHeight * ratio));
        if (this.canvas.width !== width || this.canvas.height !== height) {
            this.canvas.width = width;
            this.canvas.height = height;
        }
    }

    draw(picking) {
        const gl = this.gl;
        this.fit();
        const colours = SCHEME_COLOURS[scheme()];
        gl.viewport(0, 0, this.canvas.width, this.canvas.height);
        if (picking) gl.clearColor(0, 0, 0, 0);
        else {
            const back = getComputedStyle(this.canvas).backgroundColor.match(/\d+(\.\d+)?/g) || [0, 0, 0];
            gl.clearColor(Number(back[0]) / 255, Number(back[1]) / 255, Number(back[2]) / 255, 1);
        }
        gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
        gl.enable(gl.DEPTH_TEST);
        const view = this.viewMatrix();
        const projection = this.projectionMatrix();
        if (this.count > 0) {
            const u = this.meshUniforms;
            gl.useProgram(this.meshProgram);
            gl.uniform1f(u.scaleRoot, Math.sqrt(this.scale));
            gl.uniform3fv(u.shift, this.shift);
            gl.uniformMatrix4fv(u.view, false, view);
            gl.uniformMatrix4fv(u.projection, false, projection);
            gl.uniform3fv(u.palette, new Float32Array(PALETTES[scheme()].flatMap(unit)));
            gl.uniform3fv(u.noMaterial, unit(colours.none));
            gl.uniform3fv(u.edgeColour, unit(colours.edge));
            gl.uniform3fv(u.chosenColour, unit(colours.chosen));
            gl.uniform1i(u.chosen, this.chosen);
            gl.uniform1i(u.picking, picking ? 1 : 0);
            gl.bindVertexArray(this.meshArray);
            gl.enable(gl.POLYGON_OFFSET_FILL);
            gl.polygonOffset(1, 1);
            gl.drawArrays(gl.TRIANGLES, 0, this.count);
            gl.disable(gl.POLYGON_OFFSET_FILL);
        }
        if (this.boxCount > 0 && !picking) {
            gl.useProgram(this.boxProgram);
            gl.uniform1f(this.boxUniforms.scaleRoot, Math.sqrt(this.scale));
            gl.uniform3fv(this.boxUniforms.shift, this.shift);
            gl.uniformMatrix4fv(this.boxUniforms.view, false, view);
            gl.uniformMatrix4fv(this.boxUniforms.projection, false, projection);
            gl.uniform3fv(this.boxUniforms.boxColour, unit(colours.box));
            gl.bindVertexArray(this.boxArray);
            gl.drawArrays(gl.LINES, 0, this.boxCount);
        }
        gl.bindVertexArray(null);
        this.canvas.dataset.drawn = String(Number(this.canvas.dataset.drawn || 0) + 1);
    }

    // The face drawn at CSS pixel (x, y) of the canvas, or -1: the faces
    // drawn once more with their numbers as colours, in a frame of their own.
    pick(x, y) {
        const gl = this.gl;
        if (!gl || this.count === 0) return -1;
        this.fit();
        const { width, height } = this.canvas;
        if (!this.pickFrame || this.pickFrame.width !== width || this.pickFrame.height !== height) {
            if (this.pickFrame) {
                gl.deleteFramebuffer(this.pickFrame.frame);
                gl.deleteRenderbuffer(this.pickFrame.colour);
                gl.deleteRenderbuffer(this.pickFrame.depth);
            }
            const frame = gl.createFramebuffer();
            const colour = gl.createRenderbuffer();
            const depth = gl.createRenderbuffer();
            gl.bindRenderbuffer(gl.RENDERBUFFER, colour);
            gl.renderbufferStorage(gl.RENDERBUFFER, gl.RGBA8, width, height);
            gl.bindRenderbuffer(gl.RENDERBUFFER, depth);
            gl.renderbufferStorage(gl.RENDERBUFFER, gl.DEPTH_COMPONENT24, width, height);
            gl.bindFramebuffer(gl.FRAMEBUFFER, frame);
            gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.RENDERBUFFER, colour);
            gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.RENDERBUFFER, depth);
            this.pickFrame = { frame, colour, depth, width, height };
        }
        gl.bindFramebuffer(gl.FRAMEBUFFER, this.pickFrame.frame);
        this.draw(true);
        const ratio = width / Math.max(1, this.canvas.clientWidth);
        const pixel = new Uint8Array(4);
        gl.readPixels(Math.floor(x * ratio), height - 1 - Math.floor(y * ratio), 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        return pixel[0] + (pixel[1] << 8) + (pixel[2] << 16) - 1;
    }

    // The picture's colour at CSS pixel (x, y), drawn afresh: for the tests.
    pixel(x, y) {
        const gl = this.gl;
        this.draw(false);
        const ratio = this.canvas.width / Math.max(1, this.canvas.clientWidth);
        const pixel = new Uint8Array(4);
        gl.readPixels(Math.floor(x * ratio), this.canvas.height - 1 - Math.floor(y * ratio), 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        return [...pixel.subarray(0, 3)];
    }

    // A sum over the whole picture, drawn afresh: the same picture gives the
    // same sum, for the tests.
    signature() {
        const gl = this.gl;
        this.draw(false);
        const pixels = new Uint8Array(this.canvas.width * this.canvas.height * 4);
        gl.readPixels(0, 0, this.canvas.width, this.canvas.height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        let sum = 0;
        for (let i = 0; i < pixels.length; i++) sum = (sum * 31 + pixels[i]) >>> 0;
        return sum;
    }

    // Where a pointer event is on the canvas's picture, in CSS pixels.
    at(event) {
        const box = this.canvas.getBoundingClientRect();
        return { x: event.clientX - box.left - this.canvas.clientLeft, y: event.clientY - box.top - this.canvas.clientTop };
    }

    // A press focuses the picture without scrolling the page, and keeps
    // where on the picture it was: a picture partly out of view would
    // otherwise move before the click is read, and pick another face.
    pressed(event) {
        this.canvas.focus({ preventScroll: true });
        this.canvas.setPointerCapture(event.pointerId);
        const { x, y } = this.at(event);
        this.pointers.set(event.pointerId, { x: event.clientX, y: event.clientY, startX: event.clientX, startY: event.clientY, atX: x, atY: y });
    }

    moved(event) {
        const held = this.pointers.get(event.pointerId);
        if (!held) {
            this.hoverAt(event);
            return;
        }
        const dx = event.clientX - held.x;
        const dy = event.clientY - held.y;
        if (this.pointers.size === 2) {
            // Two fingers: the change of their distance zooms.
            const [a, b] = [...this.pointers.values()];
            const before = Math.hypot(a.x - b.x, a.y - b.y);
            held.x = event.clientX;
            held.y = event.clientY;
            const after = Math.hypot(a.x - b.x, a.y - b.y);
            if (before > 0 && after > 0) this.zoom(before / after);
            return;
        }
        held.x = event.clientX;
        held.y = event.clientY;
        if (event.buttons & 2 || event.shiftKey) this.pan(dx, dy);
        else this.orbit(-dx * 0.01, dy * 0.01);
    }

    released(event) {
        const held = this.pointers.get(event.pointerId);
        this.pointers.delete(event.pointerId);
        if (!held || event.button !== 0) return;
        if (Math.hypot(event.clientX - held.startX, event.clientY - held.startY) >= DRAG_PIXELS) return;
        const drawn = this.pick(held.atX, held.atY);
        if (drawn >= 0) this.clicked(drawn);
    }

    // The face under a resting pointer, asked for once it has rested a
    // moment: each asking draws every face again.
    hoverAt(event) {
        clearTimeout(this.hoverTimer);
        if (!event) {
            this.hovered(-1);
            return;
        }
        const { x, y } = this.at(event);
        this.hoverTimer = setTimeout(() => this.hovered(this.pick(x, y)), HOVER_DELAY_MS);
    }

    key(event) {
        if (event.shiftKey && event.key.startsWith("Arrow") && !(event.ctrlKey || event.metaKey || event.altKey)) {
            const step = PAN_STEP * this.canvas.clientHeight;
            const [dx, dy] = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] }[event.key] || [0, 0];
            event.preventDefault();
            this.pan(dx, dy);
            return;
        }
        const actions = {
            "]": () => this.stepped(1),
            "[": () => this.stepped(-1),
            ArrowLeft: () => this.orbit(-ORBIT_STEP, 0),
            ArrowRight: () => this.orbit(ORBIT_STEP, 0),
            ArrowUp: () => this.orbit(0, ORBIT_STEP),
            ArrowDown: () => this.orbit(0, -ORBIT_STEP),
            "+": () => this.zoom(1 / ZOOM_STEP),
            "=": () => this.zoom(1 / ZOOM_STEP),
            "-": () => this.zoom(ZOOM_STEP),
            Home: () => this.reset(),
        };
        if (!(event.key in actions) || event.ctrlKey || event.metaKey || event.altKey) return;
        event.preventDefault();
        actions[event.key]();
    }
}

// The colour of material `m` as CSS, in the scheme shown now.
export function materialColour(m) {
    const rgb = m === 255 ? SCHEME_COLOURS[scheme()].none : PALETTES[scheme()][m % PALETTE_SIZE];
    return `rgb(${rgb.join(" ")})`;
}
